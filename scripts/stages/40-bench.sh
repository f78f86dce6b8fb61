# The benchmark once on tiny pairs, so that it keeps working: it fails only
# when a run fails or leaves wrong files; no time is judged.
set -euo pipefail
if QUIREL_BENCH_BUILD="$QUIREL_ROOT/build/bench-tiny" "$QUIREL_ROOT/bench/run" --tiny; then
  echo "1 0" >> "$QUIREL_SUMMARY"
else
  echo "0 1" >> "$QUIREL_SUMMARY"
  exit 1
fi
