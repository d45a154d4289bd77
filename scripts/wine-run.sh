#!/usr/bin/env bash
# Runs one command with the project's Wine prefix and a private X display,
# for working on the Windows build by hand:
#   scripts/wine-run.sh BUILD_DIR ctest --test-dir BUILD_DIR/win -R logon
#   scripts/wine-run.sh BUILD_DIR wine BUILD_DIR/win/tests/shell_x_test.exe
# BUILD_DIR holds the prefix (BUILD_DIR/wine-prefix), made on first use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
TOLVEK_OWN_X=${TOLVEK_OWN_X:-1}
. "$root/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start
"$@"
