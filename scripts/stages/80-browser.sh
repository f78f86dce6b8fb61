# The page of quirel --preview --html opened in headless Chromium: the
# test in tests/browser measures the rendered page and its screenshot from
# outside, over the DevTools protocol (playwright-core, pinned in its
# package-lock.json, driving the chromium on PATH; no browser is downloaded).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

missing=()
for tool in chromium node npm tidy fc-list; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if (( ${#missing[@]} == 0 )) && [[ -z "$(fc-list 'DejaVu Sans Mono')" ]]; then missing+=("the font DejaVu Sans Mono"); fi
if (( ${#missing[@]} )); then
  echo "80-browser: cannot test the web page: ${missing[*]} not installed (Debian: chromium fonts-dejavu-core tidy nodejs)" >&2
  echo "0 1" >> "$QUIREL_SUMMARY"
  exit 1
fi

build_tree "$QUIREL_ROOT/build/ci"
test_dir=$QUIREL_ROOT/tests/browser
npm ci --prefix "$test_dir" --no-audit --no-fund --loglevel=error >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
rc=0
timeout 120 node "$test_dir/page_test.mjs" "$QUIREL_ROOT/build/ci/quirel" "$QUIREL_ROOT/build/ci/browser" 2>&1 | tee "$log" || rc=$?
line=$(grep -E '^browser: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1 || true)
if [[ -z "$line" ]]; then
  echo "80-browser: the browser test did not finish" >&2
  echo "0 1" >> "$QUIREL_SUMMARY"
  exit 1
fi
sed -E 's/^browser: ([0-9]+) passed, ([0-9]+) failed$/\1 \2/' <<<"$line" >> "$QUIREL_SUMMARY"
exit $rc
