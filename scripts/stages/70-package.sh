# The release files as a user gets them: scripts/package, then lintian on
# each .deb, the amd64 package unpacked into a scratch root and its bundled
# example run, the manual page rendered, the Windows zip unpacked and its
# quirel.exe run under wine, and a second scripts/package giving the same
# SHA256SUMS. Each check counts as one test in the totals.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
dist=$QUIREL_ROOT/dist
export LC_ALL=C.UTF-8
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quirel-package-XXXXXX")
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap finish EXIT

failed=0
check() {  # check NAME COMMAND...: runs one check and counts it
  local name=$1; shift
  if "$@"; then
    echo "70-package: ok: $name"
    echo "1 0" >> "$QUIREL_SUMMARY"
  else
    echo "70-package: FAILED: $name" >&2
    echo "0 1" >> "$QUIREL_SUMMARY"
    failed=1
  fi
}

if ! "$QUIREL_ROOT/scripts/package"; then
  echo "0 1" >> "$QUIREL_SUMMARY"
  exit 1
fi
cp "$dist/SHA256SUMS" "$scratch/SHA256SUMS.first"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$QUIREL_ROOT/build/package/amd64/CMakeCache.txt")
debs=("$dist"/quirel_"$version"-*_{amd64,arm64,armhf}.deb)
zip=$dist/quirel-$version-windows-x64.zip

files_listed() {
  local names
  names=$(cd "$dist" && ls)
  [[ "$names" == "$(printf '%s\n' "${debs[@]##*/}" "${zip##*/}" SHA256SUMS | sort)" ]] &&
    (cd "$dist" && sha256sum --quiet -c SHA256SUMS)
}
check "dist/ holds the three .debs, the zip and SHA256SUMS, which match" files_listed

lintian_clean() {
  local out rc=0
  out=$(lintian --pedantic --fail-on error,warning "$1" 2>&1) || rc=$?
  out=$(grep -v 'running with root privileges' <<<"$out" || true)
  echo "lintian ${1##*/}: ${out:-no tag}"
  (( rc == 0 )) && ! grep -qE '^[EW]: ' <<<"$out"
}
for deb in "${debs[@]}"; do check "lintian ${deb##*/}" lintian_clean "$deb"; done

# The expected newspapers of the bundled example at 4:15 AM on 22 December
# 2026: the plain one is the README's picture of it (in UTF-8, LF ended);
# both must be what the tested build (stage 10) writes.
example_time='2026-12-22 04:15:00'
run_example() {  # run_example DIR COMMAND...: the bundled example in DIR at that time
  local dir=$1; shift
  (cd "$dir" && TZ=UTC NO_FAKE_STAT=1 faketime -m --exclude-monotonic "$example_time" "$@" article.txt \
     </dev/null >run.log 2>&1)
}
as_in_readme() { iconv -f CP437 -t UTF-8 "$1" | tr -d '\r' | sed 's/\x10$/►/'; }
build_tree "$QUIREL_ROOT/build/ci"
mkdir -p "$scratch/tested"
cp "$QUIREL_ROOT/examples/QUIREL.CFG" "$QUIREL_ROOT/examples/article.txt" "$scratch/tested/"
run_example "$scratch/tested" "$QUIREL_ROOT/build/ci/quirel"

same_newspapers() {  # same_newspapers DIR: DIR's pair is the expected one
  cmp "$1/NEWS.BBS" "$scratch/tested/NEWS.BBS" && cmp "$1/NEWS.CLR" "$scratch/tested/NEWS.CLR" &&
    diff <(as_in_readme "$1/NEWS.BBS") "$QUIREL_ROOT/docs/plain-newspaper.txt"
}

installed_example() {
  local root=$scratch/root board=$scratch/board
  dpkg-deb -x "${debs[0]}" "$root"
  mkdir -p "$board"
  cp "$root/usr/share/doc/quirel/examples/QUIREL.CFG" "$root/usr/share/doc/quirel/examples/article.txt" "$board/"
  run_example "$board" "$root/usr/bin/quirel" || { cat "$board/run.log"; return 1; }
  same_newspapers "$board"
}
check "the amd64 package's quirel on its installed example" installed_example

manual_renders() {
  local page=$scratch/root/usr/share/man/man1/quirel.1.gz warnings
  warnings=$( { zcat "$page" | groff -ww -man -Tutf8 -z; MANWIDTH=80 man --warnings=w -l "$page" >/dev/null; } 2>&1)
  [[ -z "$warnings" ]] || { echo "$warnings"; return 1; }
}
check "man -l renders quirel(1) without a warning" manual_renders

arm_packages() {
  local deb arch target qemu cpu
  for deb in "${debs[@]:1}"; do
    arch=${deb##*_}; arch=${arch%.deb}
    case $arch in
      arm64) target=aarch64-linux-gnu qemu=qemu-aarch64 cpu=cortex-a53 ;;
      armhf) target=arm-linux-gnueabihf qemu=qemu-arm cpu=cortex-a7 ;;
    esac
    dpkg-deb -x "$deb" "$scratch/root-$arch"
    mkdir -p "$scratch/board-$arch"
    cp "$scratch/root-$arch/usr/share/doc/quirel/examples/"{QUIREL.CFG,article.txt} "$scratch/board-$arch/"
    QEMU_CPU=$cpu QEMU_LD_PREFIX=/usr/$target run_example "$scratch/board-$arch" "$qemu" "$scratch/root-$arch/usr/bin/quirel" ||
      { cat "$scratch/board-$arch/run.log"; return 1; }
    same_newspapers "$scratch/board-$arch" || return 1
  done
}
check "the arm64 and armhf packages' quirel on the example under qemu" arm_packages

windows_zip() {
  local dir=$scratch/zip top=quirel-$version-windows-x64 want
  mkdir -p "$dir"
  unzip -q "$zip" -d "$dir"
  want=$(printf '%s\n' QUIREL.CFG README.txt article.txt news.bat post-new-article.cmd quirel.exe)
  [[ "$(cd "$dir/$top" && ls)" == "$want" ]] || { ls "$dir/$top"; return 1; }
  if grep -q $'[^\r]$\|^$' "$dir/$top/README.txt"; then echo "README.txt has a line without CR LF"; return 1; fi
  # The prefix and its server start with the true clock, so that wine does
  # not take the prefix for out of date; the run itself has the fixed one.
  wineserver -p
  timeout 300 wineboot -i </dev/null >/dev/null 2>&1 || { echo "wine could not set up its prefix"; return 1; }
  run_example "$dir/$top" wine "$dir/$top/quirel.exe" || { cat "$dir/$top/run.log"; return 1; }
  same_newspapers "$dir/$top"
}
check "the zip unpacked, its quirel.exe under wine on its own QUIREL.CFG" windows_zip

second_run() {
  "$QUIREL_ROOT/scripts/package" >/dev/null && cmp "$scratch/SHA256SUMS.first" "$dist/SHA256SUMS"
}
check "a second scripts/package gives the same SHA256SUMS" second_run
exit $failed
