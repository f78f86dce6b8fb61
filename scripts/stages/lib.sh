# Shared by the stages: configure and build a tree, run ctest and record
# its counts for the closing summary of scripts/test-all.
build_tree() {  # build_tree DIR [CMAKE ARGS...]
  local dir=$1; shift
  cmake -S "$QUIREL_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIREL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS" >/dev/null
}

run_ctest() {  # run_ctest DIR [CTEST ARGS...]
  local dir=$1; shift
  local log
  log=$(mktemp)
  local rc=0
  ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "$@" 2>&1 | tee "$log" || rc=$?
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [[ -z "$line" ]]; then
    echo "0 1" >> "$QUIREL_SUMMARY"
  else
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$line")
    echo "$((total - bad)) $bad" >> "$QUIREL_SUMMARY"
  fi
  rm -f "$log"
  return $rc
}

run_gtest() {  # run_gtest STAGE WHAT COMMAND...: a GoogleTest binary, its counts recorded
  local stage=$1 what=$2; shift 2
  local log rc=0 ran failed
  log=$(mktemp)
  "$@" </dev/null 2>&1 | tee "$log" || rc=$?
  ran=$(sed -nE 's/^\[==========\] ([0-9]+) tests? from .* ran\..*/\1/p' "$log" | tail -n 1)
  failed=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below:.*/\1/p' "$log" | tail -n 1)
  failed=${failed:-0}
  rm -f "$log"
  if [[ -z "$ran" || "$ran" -eq 0 ]]; then
    echo "$stage: no $what ran" >&2
    echo "0 1" >> "$QUIREL_SUMMARY"
    return 1
  fi
  # A test binary that dies on the way counts as one failure more.
  if (( rc != 0 && failed == 0 )); then failed=1; fi
  echo "$((ran - failed)) $failed" >> "$QUIREL_SUMMARY"
  (( failed == 0 ))
}

run_e2e() {  # run_e2e STAGE RUNNER BINARY: the end-to-end suite against BINARY
  # The suite is the Linux test binary's (build/ci, which stage 10 builds),
  # run with RUNNER (wine, qemu-aarch64) in front of BINARY.
  local stage=$1 runner=$2 binary=$3
  run_gtest "$stage" "end-to-end test" env QUIREL_RUNNER="$runner" QUIREL_BINARY="$binary" \
    "$QUIREL_ROOT/build/ci/quirel_tests" --gtest_filter='E2E*'
}
