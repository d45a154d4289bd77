#!/usr/bin/env bash
# Speed of the real guard under Wine, in a private Xvfb with a warm prefix:
# the time from the start of the process to its logon window being shown,
# and the CPU time the guard uses over one idle minute with a user logged
# on. Figures go to standard output (see docs/measurements.md).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build="${TOLVEK_BUILD_DIR:-$root/build}"
work="$build/measure"
runs=${TOLVEK_MEASURE_RUNS:-10}
idle_s=60
window_wait_s=30

bash scripts/install-deps.sh
. scripts/guard-env.sh
build_guard
mkdir -p "$work"

export TOLVEK_OWN_X=1
. scripts/wine-env.sh
trap 'stop_guard; wine_env_stop' EXIT
wine_env_start

now_ns() { date +%s%N; }
visible_window() {
  xdotool search --onlyvisible --class tolvek.exe 2>/dev/null | head -n 1 ||
    true
}

# Starts the guard on the example file (the logon wait long enough for the
# measure); sets window to its logon window and shown_ms to the time it took.
start_guard() {
  cp examples/tolvek.ini "$work/tolvek.ini"
  sed -i 's/^TimeForLog=.*/TimeForLog=600/' "$work/tolvek.ini"
  local t0 t1
  t0=$(now_ns)
  (cd "$work" && exec wine "$build/win/tolvek.exe" >/dev/null 2>&1) &
  guard_pid=$!
  window=""
  for _ in $(seq 1 $((window_wait_s * 500))); do
    window=$(visible_window)
    [ -n "$window" ] && break
    sleep 0.002
  done
  t1=$(now_ns)
  [ -n "$window" ] || { echo "the logon window did not show" >&2; exit 1; }
  shown_ms=$(((t1 - t0) / 1000000))
}

# CPU time of every thread of a process so far, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ n += $1 } END { print n }'; }

# The wineserver of this prefix: it works in a folder named after the
# prefix's device and inode.
prefix_server() {
  local name p
  name="server-$(stat -c %D "$WINEPREFIX")-$(printf %x \
    "$(stat -c %i "$WINEPREFIX")")"
  for p in $(pgrep -x 'wineserver(32|64)?'); do
    [ "$(basename "$(readlink "/proc/$p/cwd")")" = "$name" ] && echo "$p" &&
      return 0
  done
}

# Start-up times in the prefix as it is now, in milliseconds.
measure_starts() {
  start_guard
  stop_guard
  local all=() i sorted
  for i in $(seq 1 "$runs"); do
    start_guard
    stop_guard
    all+=("$shown_ms")
  done
  echo "runs: ${all[*]} ms"
  sorted=$(printf '%s\n' "${all[@]}" | sort -n)
  echo "median $(sed -n "$(((runs + 1) / 2))p" <<<"$sorted") ms," \
    "fastest $(head -n 1 <<<"$sorted") ms, slowest $(tail -n 1 <<<"$sorted") ms"
}

# Warm: the prefix's session stopped once and started again. In some
# sessions, two of them right after the prefix was made, every start took
# about two seconds inside Wine; after a restart of the session, never.
start_guard
stop_guard
wine_env_stop
wine_env_start
echo "== start to logon window shown, warm prefix ($runs runs after one)"
measure_starts

echo "== CPU over ${idle_s} s, Lucas logged on and idle"
start_guard
sleep 0.5
# A person's clicks and keys; the controls' places in the 263 x 178 dialog
# units of the window: name field, password field, ENTRER.
eval "$(xdotool getwindowgeometry --shell "$window")"
click() {
  xdotool mousemove --sync $((X + $1 * WIDTH / 263)) $((Y + $2 * HEIGHT / 178)) \
    click 1
}
click 138 75
xdotool type --delay 20 Lucas
click 139 113
xdotool type --delay 20 dinosaure
click 130 137
for _ in $(seq 1 100); do
  [ -z "$(visible_window)" ] && break
  sleep 0.1
done
if [ -n "$(visible_window)" ]; then
  echo "the logon did not succeed" >&2
  exit 1
fi
sleep 2  # the logon's own work is not idle time
server_pid=$(prefix_server)
g0=$(cpu_ns "$guard_pid")
s0=$(cpu_ns "$server_pid")
sleep "$idle_s"
g1=$(cpu_ns "$guard_pid")
s1=$(cpu_ns "$server_pid")
awk -v d=$((g1 - g0)) -v s="$idle_s" \
  'BEGIN { printf "guard process: %.1f ms of CPU in %d s\n", d / 1e6, s }'
awk -v d=$((s1 - s0)) -v s="$idle_s" \
  'BEGIN { printf "wineserver of the prefix: %.1f ms of CPU in %d s\n", d / 1e6, s }'
stop_guard


# The server also serves the prefix's own programs: the same minute
# without the guard.
s0=$(cpu_ns "$server_pid")
sleep "$idle_s"
s1=$(cpu_ns "$server_pid")
awk -v d=$((s1 - s0)) -v s="$idle_s" \
  'BEGIN { printf "wineserver without the guard: %.1f ms of CPU in %d s\n", d / 1e6, s }'
