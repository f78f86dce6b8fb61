# The release files as a user gets them: scripts/package, then lintian on
# each .deb, the amd64 package unpacked into a scratch root and its bundled
# example run, the manual page rendered, the Windows zip unpacked and its
# quirel.exe run under wine, each package's Depends against its binary, the
# armhf preinst, the hardened example services, hardening-check, the licence
# and changelog, quirel.exe's version resource, a release of a raised
# version, the README's Install section tried as written, and a second
# scripts/package giving the same SHA256SUMS. Each check counts as one test
# in the totals.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
dist=$QUIREL_ROOT/dist
export LC_ALL=C.UTF-8
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quirel-package-XXXXXX")
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
  wineserver -k >/dev/null 2>&1 || true
  # What the README's install try leaves if the stage is stopped in it.
  rm -f "/etc/sudoers.d/quirel-readme-$$"
  userdel "quirel-readme-$$" >/dev/null 2>&1 || true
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
  want=$(printf '%s\n' CHANGELOG.txt LICENSE.txt QUIREL.CFG README.txt article.txt news.bat post-new-article.cmd quirel.exe)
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

# The Depends of each package against its binary's own needs (readelf): a
# package for every library it links, libc6 at the newest GLIBC_ version it
# asks for (not later), and where it links libstdc++ (the Linux programs
# carry the C++ runtime in them), libstdc++6 at least the GCC release that
# brought the newest GLIBCXX_ version it asks for, and never below GCC 9.
declare -A gcc_of_glibcxx=([3.4.20]=4.9 [3.4.21]=5 [3.4.22]=6 [3.4.23]=7 [3.4.24]=7.2 [3.4.25]=8 [3.4.26]=9
                           [3.4.28]=10 [3.4.29]=11 [3.4.30]=12 [3.4.31]=13)
depends_match_binaries() {
  local deb binary depends needed tags newest want ok=0
  for deb in "${debs[@]}"; do
    rm -rf "$scratch/depends" && dpkg-deb -x "$deb" "$scratch/depends"
    binary=$scratch/depends/usr/bin/quirel
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "${deb##*/}: Depends: $depends"
    needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
    tags=$(readelf -V -W "$binary" | sed -n 's/.*Name: \([A-Z]*_[0-9.]*\).*/\1/p')
    grep -q '^libstdc++\.so\.6$' <<<"$needed" && ! grep -q 'libstdc++6' <<<"$depends" &&
      { echo "  links libstdc++.so.6, Depends has no libstdc++6"; ok=1; }
    grep -q '^libgcc_s\.so\.1$' <<<"$needed" && ! grep -q 'libgcc-s1' <<<"$depends" &&
      { echo "  links libgcc_s.so.1, Depends has no libgcc-s1"; ok=1; }
    newest=$(grep '^GLIBC_' <<<"$tags" | sed 's/^GLIBC_//' | sort -V | tail -n 1)
    [[ "$depends" == *"libc6 (>= $newest)"* ]] || { echo "  the binary needs GLIBC_$newest: libc6 (>= $newest) wanted"; ok=1; }
    # A binary with the C++ runtime linked in asks no GLIBCXX_ version.
    newest=$(grep '^GLIBCXX_' <<<"$tags" | sed 's/^GLIBCXX_//' | sort -V | tail -n 1)
    [[ -z "$newest" ]] && continue
    want=${gcc_of_glibcxx[$newest]:-}
    [[ -n "$want" ]] || { echo "  GLIBCXX_$newest: which GCC brought it is not known here"; ok=1; continue; }
    have=$(sed -n 's/.*libstdc++6 (>= \([0-9.]*\)).*/\1/p' <<<"$depends")
    if [[ -z "$have" || "$(printf '%s\n' "$have" "$want" 9 | sort -V | tail -n 1)" != "$have" ]]; then
      echo "  the binary needs GLIBCXX_$newest (GCC $want): libstdc++6 (>= $have) is too old"; ok=1
    fi
  done
  return $ok
}
check "each package's Depends is what readelf shows its binary needs" depends_match_binaries

# The armhf package refuses an ARMv6 board before anything is unpacked, and
# says to build from source; an ARMv7 or 64-bit kernel is let through. The
# machine's name is faked with a uname of its own on the PATH.
armv6_refused() {
  local deb=${debs[2]} control=$scratch/armhf-control out rc machine
  mkdir -p "$control" "$scratch/fake-bin"
  dpkg-deb -e "$deb" "$control"
  [[ -x "$control/preinst" ]] || { echo "the armhf package has no preinst"; return 1; }
  for deb in "${debs[@]:0:2}"; do
    if dpkg-deb -I "$deb" | grep -q ' preinst'; then echo "${deb##*/} has a preinst"; return 1; fi
  done
  for machine in armv5tel armv7l aarch64 armv6l; do
    printf '#!/bin/sh\necho %s\n' "$machine" > "$scratch/fake-bin/uname"
    chmod 755 "$scratch/fake-bin/uname"
    for action in install upgrade; do
      rc=0
      out=$(PATH=$scratch/fake-bin:$PATH sh "$control/preinst" "$action" 2>&1) || rc=$?
      case $machine in
        armv6l|armv5tel)
          if (( rc == 0 )) || [[ "$out" != *"$machine"* || "$out" != *"Build QUIREL from source"* ]]; then
            echo "preinst $action on $machine: status $rc: $out"; return 1
          fi ;;
        *) (( rc == 0 )) && [[ -z "$out" ]] || { echo "preinst $action on $machine: status $rc: $out"; return 1; } ;;
      esac
    done
  done
  PATH=$scratch/fake-bin:$PATH sh "$control/preinst" install 2>&1 | sed 's/^/  /'  || true
}
check "the armhf package's preinst refuses ARMv6 and says to build from source" armv6_refused

# Both example services are hardened and still verify: an exposure of at
# most 2.0 in systemd-analyze security, the board's folder writable.
units_hardened() {
  local dir=$scratch/units unit score ok=0
  mkdir -p "$dir"
  for unit in quirel.service quirel.timer quirel-post.path quirel-post.service; do
    sed "s|/usr/bin/quirel|$scratch/root/usr/bin/quirel|g" "$scratch/root/usr/share/doc/quirel/examples/$unit" > "$dir/$unit"
  done
  systemd-analyze verify --man=no "$dir"/* || ok=1
  for unit in quirel.service quirel-post.service; do
    score=$(systemd-analyze security --offline=true "$dir/$unit" 2>&1 | sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p')
    echo "$unit: exposure $score"
    awk -v s="$score" 'BEGIN { exit !(s != "" && s + 0 <= 2.0) }' || ok=1
    grep -qx 'ReadWritePaths=/srv/bbs/news' "$dir/$unit" || { echo "$unit: the board's folder is not its ReadWritePaths="; ok=1; }
  done
  return $ok
}
check "the example services score at most 2.0 in systemd-analyze security and verify" units_hardened

# The hardening of the three Linux binaries, as hardening-check sees it. Debian
# 12's own startup files (crt1.o, crti.o) carry no IBT and SHSTK property, so
# no program linked there is marked for control-flow protection, and
# hardening-check's line for it is skipped: the amd64 binary is held to have
# the instructions -fcf-protection puts at each function instead.
hardened_binaries() {
  local deb arch ok=0 branches
  for deb in "${debs[@]}"; do
    arch=${deb##*_}; arch=${arch%.deb}
    rm -rf "$scratch/hardening" && dpkg-deb -x "$deb" "$scratch/hardening"
    hardening-check --nocfprotection "$scratch/hardening/usr/bin/quirel" | sed "s|^$scratch/hardening/||" || ok=1
    grep -q -- '-fstack-clash-protection' "$QUIREL_ROOT/build/package/$arch/CMakeFiles/quirel_core.dir/flags.make" ||
      { echo "$arch: built without -fstack-clash-protection"; ok=1; }
    if [[ "$arch" == amd64 ]]; then
      branches=$(objdump -d "$scratch/hardening/usr/bin/quirel" | grep -c $'\tendbr64' || true)
      echo " endbr64 instructions: $branches"
      (( branches > 100 )) || ok=1
    fi
  done
  return $ok
}
check "hardening-check on the three binaries, stack-clash and CF protection" hardened_binaries

# The licence and the changelog where a sysop looks for them: LICENSE's text
# in the copyright file (DEP-5) and in the zip, CHANGELOG.md as changelog.gz
# and in the zip, and a Debian changelog entry for every released version;
# and docs/design.md, to which the README and the manual point, as design.md.gz.
licence_and_changelog() {
  local docs=$scratch/root/usr/share/doc/quirel top=$scratch/zip/quirel-$version-windows-x64 released ok=0
  grep -qx 'License: Expat' "$docs/copyright" || { echo "the copyright file names no Expat (MIT) licence"; ok=1; }
  diff <(sed -n '/^ Permission/,$p' "$docs/copyright" | sed 's/^ //; s/^\.$//') \
       <(sed -n '/^Permission/,$p' "$QUIREL_ROOT/LICENSE") || ok=1
  cmp <(tr -d '\r' < "$top/LICENSE.txt") "$QUIREL_ROOT/LICENSE" || ok=1
  cmp <(zcat "$docs/changelog.gz") "$QUIREL_ROOT/CHANGELOG.md" || ok=1
  cmp <(zcat "$docs/design.md.gz") "$QUIREL_ROOT/docs/design.md" || ok=1
  cmp <(tr -d '\r' < "$top/CHANGELOG.txt") "$QUIREL_ROOT/CHANGELOG.md" || ok=1
  released=$(sed -n 's/^## \([0-9][0-9.]*\) ([0-9-]*)$/\1/p' "$QUIREL_ROOT/CHANGELOG.md")
  [[ "$(head -n 1 <<<"$released")" == "$version" ]] || { echo "CHANGELOG.md's newest release is not $version"; ok=1; }
  diff <(zcat "$docs/changelog.Debian.gz" | sed -n 's/^quirel (\(.*\)-[0-9]*) .*/\1/p') <(echo "$released") || ok=1
  return $ok
}
check "the licence, the changelog and the design in the packages and the zip" licence_and_changelog

# quirel.exe's version resource and manifest, read back from the zip's
# quirel.exe with Debian's pefile.
exe_resources() {
  /usr/bin/python3 - "$scratch/zip/quirel-$version-windows-x64/quirel.exe" "$version" <<'EOF'
import sys
import pefile
path, version = sys.argv[1], sys.argv[2]
pe = pefile.PE(path)
strings = {}
for info in getattr(pe, "FileInfo", [[]])[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
fixed = pe.VS_FIXEDFILEINFO[0]
major, minor = (int(part) for part in version.split("."))
manifest = b""
for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    if kind.id == 24:
        entry = kind.directory.entries[0].directory.entries[0].data.struct
        manifest = pe.get_data(entry.OffsetToData, entry.Size)
print(strings)
problems = [name for name, ok in [
    ("ProductName", strings.get("ProductName") == "QUIREL"),
    ("FileVersion", strings.get("FileVersion") == version),
    ("ProductVersion", strings.get("ProductVersion") == version),
    ("FileDescription", "bulletin board" in strings.get("FileDescription", "")),
    ("fixed file version", (fixed.FileVersionMS, fixed.FileVersionLS) == (major << 16 | minor, 0)),
    ("fixed product version", (fixed.ProductVersionMS, fixed.ProductVersionLS) == (major << 16 | minor, 0)),
    ("manifest", b"<ws2:longPathAware>true</ws2:longPathAware>" in manifest and b'level="asInvoker"' in manifest),
] if not ok]
if problems:
    print("wrong or missing:", ", ".join(problems))
sys.exit(1 if problems else 0)
EOF
}
check "quirel.exe's version resource and manifest, read back with pefile" exe_resources

# A release of a raised version: a copy of the committed tree with
# project() at 9.99 and a changelog section for it, packaged. No release
# file may name the tree's own version any more (the changelogs aside, which
# keep every release), and the new one is on the binary, the manual's footer
# and both READMEs.
bumped_version() {
  local tree=$scratch/bumped new=9.99 files=$scratch/bumped-files deb name
  mkdir -p "$tree" "$files"
  git -C "$QUIREL_ROOT" archive HEAD | tar -x -C "$tree"
  sed -i "s/^project(quirel VERSION $version /project(quirel VERSION $new /" "$tree/CMakeLists.txt"
  grep -q "^project(quirel VERSION $new " "$tree/CMakeLists.txt" || { echo "no project() version to raise"; return 1; }
  awk -v new="$new" '!done && /^## [0-9]/ { print "## " new " (2099-01-01)\n\n- A raised version, packaged by a test.\n"; done = 1 } { print }' \
    "$QUIREL_ROOT/CHANGELOG.md" > "$tree/CHANGELOG.md"
  (cd "$tree" && git init -q && git add -A &&
   GIT_COMMITTER_DATE="@$(git -C "$QUIREL_ROOT" log -1 --format=%ct)" \
     git -c user.name=test -c user.email=test@example.invalid commit -q -m "version $new") || return 1
  "$tree/scripts/package" > "$scratch/bumped.log" 2>&1 || { tail -n 20 "$scratch/bumped.log"; return 1; }
  for deb in "$tree/dist"/*.deb; do
    name=${deb##*/}
    dpkg-deb -R "$deb" "$files/$name"
  done
  unzip -q "$tree/dist/quirel-$new-windows-x64.zip" -d "$files/zip"
  cp "$tree/dist/SHA256SUMS" "$files/"
  find "$files" -name '*.gz' -exec gunzip {} +
  [[ "$(cd "$tree/dist" && ls | sort)" == "$(printf '%s\n' "quirel-$new-windows-x64.zip" SHA256SUMS quirel_"$new"-1_{amd64,arm64,armhf}.deb | sort)" ]] ||
    { ls "$tree/dist"; return 1; }
  [[ "$("$files/quirel_${new}-1_amd64.deb/usr/bin/quirel" --version)" == "QUIREL - Version $new" ]] &&
    head -n 1 "$files/quirel_${new}-1_amd64.deb/usr/share/man/man1/quirel.1" | grep -q "\"QUIREL $new\"" &&
    head -n 1 "$files/zip/quirel-$new-windows-x64/README.txt" | grep -q "^QUIREL $new for Windows" &&
    grep -q "^-» QUIREL Version $new\$" "$files/quirel_${new}-1_amd64.deb/usr/share/doc/quirel/README.md" ||
    { echo "the raised version is not on the binary, the manual and both READMEs"; return 1; }
  # The banner (a logged run's first line) and the newspapers' title line,
  # byte for byte.
  mkdir -p "$scratch/bumped-board"
  cp "$QUIREL_ROOT/examples/QUIREL.CFG" "$QUIREL_ROOT/examples/article.txt" "$scratch/bumped-board/"
  (cd "$scratch/bumped-board" && "$files/quirel_${new}-1_amd64.deb/usr/bin/quirel" article.txt </dev/null >run.log 2>&1) ||
    { cat "$scratch/bumped-board/run.log"; return 1; }
  [[ "$(head -n 1 "$scratch/bumped-board/run.log")" == "QUIREL - Version $new" ]] &&
    cmp <(head -c 24 "$scratch/bumped-board/NEWS.BBS") <(printf -- '-\xAF QUIREL Version %s\r\n' "$new") &&
    cmp <(head -c 24 "$scratch/bumped-board/NEWS.CLR") <(printf -- '-\xAF QUIREL Version %s\r\n' "$new") ||
    { echo "the banner or the title line does not carry $new"; head -n 2 "$scratch/bumped-board/run.log"; return 1; }
  # The tree's version as a number of its own, in ASCII or (in quirel.exe's
  # resources) UTF-16. The measured figures of bench/README.md, one of which
  # may be the same number, are in no release file.
  /usr/bin/python3 - "$files" "$version" <<'EOF'
import os, re, sys
root, old = sys.argv[1], sys.argv[2]
history = {"changelog", "changelog.Debian", "CHANGELOG.txt"}
ascii = re.compile(rb"(?<![0-9.])" + re.escape(old.encode()) + rb"(?![0-9])")
wide = re.compile(rb"(?<![0-9]\x00)" + re.escape(old.encode("utf-16-le")) + rb"(?![0-9]\x00)")
found = []
for folder, _, names in os.walk(root):
    for name in names:
        if name in history:
            continue
        path = os.path.join(folder, name)
        data = open(path, "rb").read()
        for line in data.split(b"\n"):
            if ascii.search(line):
                found.append((os.path.relpath(path, root), line[:120]))
        if wide.search(data):
            found.append((os.path.relpath(path, root), b"(UTF-16)"))
for path, line in found:
    print(f"{path}: {line!r}")
sys.exit(1 if found else 0)
EOF
}
check "a release of a raised version names no older one" bumped_version

# The README's Install section as written, for a Debian system: a fresh user
# with sudo, in the folder with the downloaded release, runs its commands
# (the install with apt, then the first run) and the removal it names; the
# newspapers stay. Runs of this check on one machine take turns.
readme_install() {
  local user=quirel-readme-$$ home=$scratch/home script=$scratch/install.sh section rc=0
  section=$(sed -n '/^## Install$/,/^## /p' "$QUIREL_ROOT/README.md")
  {
    echo 'set -eu'
    echo 'cd ~/Downloads'
    awk '/^```sh$/ { on = 1; next } /^```$/ { on = 0 } on' <<<"$section"
    # apt asks before it removes: the sysop answers y.
    grep -o '`sudo apt remove quirel`' <<<"$section" | tr -d '`' | sed 's/^/yes | /'
  } > "$script"
  grep -q 'apt install' "$script" && grep -q 'apt remove' "$script" || { cat "$script"; return 1; }
  (
    flock 9
    if dpkg-query -W -f='${Status}' quirel 2>/dev/null | grep -q 'ok installed'; then
      echo "quirel is installed on this machine already; the README's install is not tried over it"; exit 1
    fi
    chmod 755 "$scratch"
    useradd -m -d "$home" -s /bin/bash "$user"
    printf '%s ALL=(ALL) NOPASSWD: ALL\n' "$user" > /etc/sudoers.d/quirel-readme-$$
    chmod 440 /etc/sudoers.d/quirel-readme-$$
    mkdir -p "$home/Downloads"
    cp "$dist"/*.deb "$dist"/*.zip "$dist/SHA256SUMS" "$home/Downloads/"
    chown -R "$user:" "$home"
    cp "$script" "$home/install.sh" && chmod 644 "$home/install.sh"
    status=0
    (cd "$home" && runuser -u "$user" -- env -i HOME="$home" USER="$user" PATH=/usr/local/bin:/usr/bin:/bin \
       LC_ALL=C.UTF-8 bash "$home/install.sh" </dev/null) > "$scratch/install.log" 2>&1 || status=$?
    sed 's/^/  /' "$scratch/install.log"
    if (( status == 0 )); then
      [[ -f "$home/news/NEWS.BBS" && -f "$home/news/NEWS.CLR" ]] || { echo "no newspapers in ~/news"; status=1; }
      grep -q 'Club meeting moved' "$scratch/install.log" || { echo "the preview shows no article"; status=1; }
      ! dpkg-query -W -f='${Status}' quirel 2>/dev/null | grep -q 'ok installed' || { echo "quirel is still installed"; status=1; }
    fi
    dpkg-query -W -f='${Status}' quirel 2>/dev/null | grep -q 'ok installed' && dpkg -r quirel >/dev/null 2>&1
    rm -f /etc/sudoers.d/quirel-readme-$$
    userdel "$user" 2>/dev/null
    exit $status
  ) 9>/tmp/quirel-readme-install.lock || rc=$?
  return $rc
}
check "the README's Install section as written, by a fresh user" readme_install

second_run() {
  "$QUIREL_ROOT/scripts/package" >/dev/null && cmp "$scratch/SHA256SUMS.first" "$dist/SHA256SUMS"
}
check "a second scripts/package gives the same SHA256SUMS" second_run
exit $failed
