# quirel.exe, cross-built with MinGW-w64, and the whole end-to-end suite of
# the Linux test binary run against it under wine, in a throw-away prefix;
# then the Env contract suite, cross-built on its own, over the Windows Env.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver; do
  command -v "$tool" >/dev/null || { echo "50-windows: $tool is not installed" >&2; exit 1; }
done

build_tree "$QUIREL_ROOT/build/win" -DCMAKE_TOOLCHAIN_FILE="$QUIREL_ROOT/cmake/mingw-w64.cmake" -DQUIREL_TESTS=OFF -DQUIREL_ENV_CONTRACT=ON
exe=$QUIREL_ROOT/build/win/quirel.exe
# Windows gives paths beyond 260 characters only to a program whose manifest
# says it takes them.
if ! grep -q longPathAware "$exe"; then
  echo "50-windows: quirel.exe carries no long-path-aware manifest" >&2
  echo "0 1" >> "$QUIREL_SUMMARY"
  exit 1
fi
# The suite is the Linux test binary's; stage 10 has built it already, and
# building it again here costs nothing then.
build_tree "$QUIREL_ROOT/build/ci"
tests=$QUIREL_ROOT/build/ci/quirel_tests

# Wine without a display, a terminal on standard input or a user's prefix;
# no Mono or Gecko installer is offered.
unset DISPLAY WAYLAND_DISPLAY
# Wine turns Linux file names into Windows ones by the locale: UTF-8 names
# (an article named Привет.txt) need a UTF-8 locale.
export LC_ALL=C.UTF-8
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quirel-wine-XXXXXX")
log=$(mktemp)
finish() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX" "$log"
}
trap finish EXIT

# The server of the prefix is kept for the whole suite, so that each run of
# quirel.exe starts at once; the first start of a prefix takes a while.
wineserver -p
if ! timeout 300 wineboot -i </dev/null >"$log" 2>&1; then
  echo "50-windows: wine could not set up its prefix:" >&2
  cat "$log" >&2
  echo "0 1" >> "$QUIREL_SUMMARY"
  exit 1
fi
want=$("$QUIREL_ROOT/build/ci/quirel" --version)
# Into a pipe quirel.exe ends its lines in CR LF.
version=$(timeout 120 wine "$exe" --version </dev/null 2>/dev/null | tr -d '\r' || true)
if [[ "$version" != "$want" ]]; then
  echo "50-windows: quirel.exe does not start under wine (said: '$version')" >&2
  echo "0 1" >> "$QUIREL_SUMMARY"
  exit 1
fi

failed=0
run_e2e 50-windows wine "$exe" || failed=1
echo "--- the Env contract suite under wine"
run_gtest 50-windows "Env contract test" wine "$QUIREL_ROOT/build/win/quirel_env_contract.exe" || failed=1
exit $failed
