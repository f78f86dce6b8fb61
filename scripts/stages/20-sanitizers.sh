# Every test once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build_tree "$QUIREL_ROOT/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DQUIREL_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest "$QUIREL_ROOT/build/sanitize"
