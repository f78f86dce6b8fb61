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
