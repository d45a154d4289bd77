#!/usr/bin/env bash
# Builds everything and runs every test: the native build of the portable
# code (sanitizers, fuzzer), the Windows build under Wine (unit tests and
# the end-to-end suite). Ends with the summary of all test runners.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build="${TOLVEK_BUILD_DIR:-$root/build}"
jobs=$(nproc)

bash scripts/install-deps.sh

echo "== native build (clang, AddressSanitizer, UBSan, fuzzer)"
cmake -S . -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTOLVEK_SANITIZE=ON -DTOLVEK_FUZZ=ON -DTOLVEK_WERROR=ON >/dev/null
cmake --build "$build/native" -j "$jobs"

echo "== native benchmarks (built, not run: see README)"
cmake -S . -B "$build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOLVEK_TESTS=OFF -DTOLVEK_BENCH=ON -DTOLVEK_WERROR=ON >/dev/null
cmake --build "$build/bench" -j "$jobs"

echo "== Windows build (i686 MinGW-w64)"
. scripts/guard-env.sh
configure_windows_build
cmake --build "$build/win" -j "$jobs"

TOLVEK_OWN_X=1
. scripts/wine-env.sh
trap wine_env_stop EXIT
wine_env_start

summary="$build/test-summary.txt"
: >"$summary"
status=0
run_ctest() {
  local dir=$1
  shift
  local log="$dir/ctest.log"
  set +e
  ctest --test-dir "$dir" --output-on-failure "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  set -e
  grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" >>"$summary" || true
  [ "$rc" = 0 ] || status=1
}

echo "== native tests"
run_ctest "$build/native" -j "$jobs"
echo "== Windows tests under Wine"
run_ctest "$build/win" -j 4

passed=0
failed=0
while read -r line; do
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*tests passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done <"$summary"
if [ ! -s "$summary" ]; then status=1; fi
echo
echo "$passed passed, $failed failed"
exit "$status"
