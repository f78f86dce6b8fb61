# quirel for Raspberry Pi boards: the arm64 build (64-bit Raspberry Pi OS)
# and the armhf build (32-bit), cross-built with Debian's cross compilers,
# each with the whole end-to-end suite run against it under qemu-user, and
# the Env contract suite, cross-built on its own, over the board's Env.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# The suite is the Linux test binary's; stage 10 has built it already.
build_tree "$QUIREL_ROOT/build/ci"
want=$("$QUIREL_ROOT/build/ci/quirel" --version)
failed=0
# Each runs on the oldest processor of the boards it is for: the Cortex-A53
# of the Pi 3 and Zero 2 W, and the Cortex-A7 of the Pi 2.
for board in arm64:aarch64-linux-gnu:qemu-aarch64:cortex-a53 armhf:arm-linux-gnueabihf:qemu-arm:cortex-a7; do
  IFS=: read -r arch target qemu cpu <<<"$board"
  export QEMU_CPU=$cpu
  for tool in "$target-g++" "$qemu"; do
    command -v "$tool" >/dev/null || { echo "60-raspberry-pi: $tool is not installed" >&2; exit 1; }
  done
  build_tree "$QUIREL_ROOT/build/$arch" -DCMAKE_TOOLCHAIN_FILE="$QUIREL_ROOT/cmake/linux-cross.cmake" \
    -DQUIREL_TARGET="$target" -DQUIREL_TESTS=OFF -DQUIREL_ENV_CONTRACT=ON
  # qemu finds the board's C and C++ libraries where the cross compiler has them.
  export QEMU_LD_PREFIX=/usr/$target
  version=$("$qemu" "$QUIREL_ROOT/build/$arch/quirel" --version </dev/null 2>&1 || true)
  if [[ "$version" != "$want" ]]; then
    echo "60-raspberry-pi: the $arch quirel does not start under $qemu (said: '$version')" >&2
    echo "0 1" >> "$QUIREL_SUMMARY"
    failed=1
    continue
  fi
  echo "--- $arch under $qemu ($cpu)"
  run_e2e "60-raspberry-pi ($arch)" "$qemu" "$QUIREL_ROOT/build/$arch/quirel" || failed=1
  echo "--- the Env contract suite, $arch under $qemu"
  run_gtest "60-raspberry-pi ($arch)" "Env contract test" "$qemu" "$QUIREL_ROOT/build/$arch/quirel_env_contract" ||
    failed=1
done
exit $failed
