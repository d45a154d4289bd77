#!/usr/bin/env bash
# The service's figures under Wine, measured by hand for docs/benchmarks.md:
#   bash bench/wine/service_bench.sh [BUILD_DIR]     (default: build)
# in a prefix of its own (BUILD_DIR/bench-service-prefix, copied from the
# service tests' template, which those tests make), on a private X display:
# 1. a request's round trip through the pipe: bench_pipe_round_trip.exe as
#    the service's window (the service run with /console);
# 2. the time from a kill to the window back: pipe_client's measure-restart
#    with the installed service and its stand-in window;
# 3. the service's CPU time and memory over an idle minute, a user logged on.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
win="$build/win"
template="$win/tests/service/prefixes/template"
[ -f "$template/system.reg" ] || {
  echo "no template prefix: run the service tests first (ctest -L service)" >&2
  exit 1
}
cmake --build "$win" --target tolvek-service pipe_client bench_pipe_round_trip >/dev/null
export TOLVEK_WINEPREFIX="$build/bench-service-prefix"
rm -rf "$TOLVEK_WINEPREFIX"
cp -a "$template" "$TOLVEK_WINEPREFIX"
TOLVEK_OWN_X=${TOLVEK_OWN_X:-1}
. "$root/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start

data="$WINEPREFIX/drive_c/ProgramData/TOLVEK"
mkdir -p "$data"
sed -e "s|@TODAY@|$(date +%d/%m/%y)|g" -e "s|@YESTERDAY@|$(date -d yesterday +%d/%m/%y)|g" \
  -e 's/$/\r/' "$root/tests/service/fixtures/logon.ini" >"$data/tolvek.ini"
winpath() { echo "Z:$1" | sed 's|/|\\|g'; }

echo "== round trips through the pipe"
rm -f "$data/bench-round-trip.txt"
wine "$win/tolvek-service.exe" /console /client-exe \
  "$(winpath "$win/bench/wine/bench_pipe_round_trip.exe")" >"$build/bench-service-console.txt" 2>&1 &
for _ in $(seq 1 600); do
  [ -s "$data/bench-round-trip.txt" ] && break
  sleep 0.1
done
cat "$data/bench-round-trip.txt"
wine_env_stop
wine_env_start

echo "== a kill to the window back"
wine "$win/tolvek-service.exe" /install /client-exe "$(winpath "$win/tests/service/stand_in.exe")" \
  >/dev/null 2>&1 </dev/null
wine "$win/tests/service/pipe_client.exe" measure-restart 20 >"$build/bench-service-restart.txt" 2>&1 </dev/null
tr -d '\r' <"$build/bench-service-restart.txt" | grep -v '^ok '

echo "== an idle minute, alice logged on"
service_pid() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(cat "$p/comm" 2>/dev/null)" = "${1:0:15}" ] || continue
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
      { echo "${p#/proc/}"; return 0; }
  done
  return 1
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
service=$(service_pid tolvek-service.exe)
window=$(service_pid stand_in.exe)
idle=$(service_pid cmd.exe)  # the prefix's idle program: what any Wine process costs
sleep 5
s0=$(cpu_ticks "$service")
w0=$(cpu_ticks "$window")
sleep 60
s1=$(cpu_ticks "$service")
w1=$(cpu_ticks "$window")
hz=$(getconf CLK_TCK)
echo "service: $(((s1 - s0) * 1000 / hz)) ms of CPU in 60 s;" \
  "$(awk '/^VmRSS/ { print $2, $3 }' "/proc/$service/status") resident," \
  "$(awk '/^VmHWM/ { print $2, $3 }' "/proc/$service/status") at most"
echo "its window: $(((w1 - w0) * 1000 / hz)) ms of CPU in 60 s;" \
  "$(awk '/^VmRSS/ { print $2, $3 }' "/proc/$window/status") resident"
echo "for comparison, cmd.exe waiting in the same prefix:" \
  "$(awk '/^VmRSS/ { print $2, $3 }' "/proc/$idle/status") resident"
