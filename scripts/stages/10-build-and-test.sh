# The release build with warnings as errors, and every test against it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build_tree "$QUIREL_ROOT/build/ci"
run_ctest "$QUIREL_ROOT/build/ci"
