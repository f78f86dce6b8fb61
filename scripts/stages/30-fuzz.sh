# The libFuzzer targets in fuzz/: built with clang, each run for a bounded
# time (FUZZ_SECONDS, 30 by default) from the seed corpus in fuzz/corpus.
# Any finding fails the stage; its input is kept in build/fuzz/findings.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
dir="$QUIREL_ROOT/build/fuzz"
seconds=${FUZZ_SECONDS:-30}
cmake -S "$QUIREL_ROOT/fuzz" -B "$dir" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$JOBS" >/dev/null
mkdir -p "$dir/findings"
failed=0
for target in read_config front_page carry_over html_page atom_feed; do
  work=$(mktemp -d)
  log="$dir/$target.log"
  rc=0
  # New inputs go to the scratch directory, never into the tree's corpus.
  "$dir/fuzz_$target" "$work" "$QUIREL_ROOT/fuzz/corpus/$target" -max_total_time="$seconds" \
    -artifact_prefix="$dir/findings/$target-" -print_final_stats=1 >"$log" 2>&1 || rc=$?
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  rm -rf "$work"
  if [[ $rc -eq 0 ]]; then
    echo "fuzz $target: ${runs:-?} inputs in ${seconds} s, no finding"
    echo "1 0" >> "$QUIREL_SUMMARY"
  else
    echo "fuzz $target: FINDING (exit $rc), see $log and $dir/findings"
    tail -n 40 "$log"
    echo "0 1" >> "$QUIREL_SUMMARY"
    failed=1
  fi
done
exit $failed
