# The page of quirel --preview --html opened in headless Chromium: the
# test in tests/browser measures the rendered page and its screenshot from
# outside, over the DevTools protocol (playwright-core, pinned in its
# package-lock.json, driving the chromium on PATH; no browser is downloaded),
# and opens it at each article's anchor. Then the feed is read by Debian's
# python3-feedparser, xml.etree and xmllint (tests/browser/feed_test.py).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

missing=()
for tool in chromium node npm tidy fc-list xmllint; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if (( ${#missing[@]} == 0 )) && [[ -z "$(fc-list 'DejaVu Sans Mono')" ]]; then missing+=("the font DejaVu Sans Mono"); fi
# Debian's python3 and its feedparser, not one of another installation.
if ! /usr/bin/python3 -c 'import feedparser' 2>/dev/null; then missing+=("python3-feedparser"); fi
if (( ${#missing[@]} )); then
  echo "80-browser: cannot test the web page: ${missing[*]} not installed (Debian: chromium fonts-dejavu-core tidy nodejs libxml2-utils python3-feedparser)" >&2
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

# The feed, read by feedparser and two XML parsers.
timeout 120 /usr/bin/python3 "$test_dir/feed_test.py" "$QUIREL_ROOT/build/ci/quirel" "$QUIREL_ROOT/build/ci/browser" 2>&1 | tee "$log" || rc=$?
line=$(grep -E '^feed: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1 || true)
if [[ -z "$line" ]]; then
  echo "80-browser: the feed test did not finish" >&2
  echo "0 1" >> "$QUIREL_SUMMARY"
  exit 1
fi
sed -E 's/^feed: ([0-9]+) passed, ([0-9]+) failed$/\1 \2/' <<<"$line" >> "$QUIREL_SUMMARY"
exit $rc
