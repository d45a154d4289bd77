#!/usr/bin/env bash
# Takes the README's screenshots from the real guard under Wine in a
# private Xvfb: the logon window, the supervisor window opened by the mouse
# passing over the tray icon, and the shutdown countdown. Writes them to
# docs/screenshots/. The guard is stopped before it could ask for the
# shutdown, which under Wine would only end the project prefix's session.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build="${TOLVEK_BUILD_DIR:-$root/build}"
out="$root/docs/screenshots"
shots_dir="$build/shots"
window_wait_s=30

bash scripts/install-deps.sh
. scripts/guard-env.sh
build_guard
mkdir -p "$out" "$shots_dir"

export TOLVEK_OWN_X=1
. scripts/wine-env.sh
trap 'stop_guard; wine_env_stop' EXIT
wine_env_start

# The guard's visible top-level X windows, one id a line.
guard_windows() {
  xdotool search --onlyvisible --class tolvek.exe 2>/dev/null || true
}

# Starts the guard on the example file, with KEY=VALUE lines of [Security]
# replaced by the arguments; sets logon to its first window.
start_guard() {
  local ini="$shots_dir/tolvek.ini" setting
  cp examples/tolvek.ini "$ini"
  for setting in "$@"; do
    sed -i "s/^${setting%%=*}=.*/$setting/" "$ini"
  done
  (cd "$shots_dir" && exec wine "$build/win/tolvek.exe" >/dev/null 2>&1) &
  guard_pid=$!
  logon=$(wait_new_window "")
}

# Waits for a visible guard window that is not among $1; prints its id.
wait_new_window() {
  local before=$1 id
  for _ in $(seq 1 $((window_wait_s * 10))); do
    for id in $(guard_windows); do
      if ! grep -qx "$id" <<<"$before"; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  echo "no new window of the guard within ${window_wait_s} s" >&2
  return 1
}

shoot() {
  sleep 0.5  # let the controls paint
  import -window "$1" "$out/$2"
  echo "wrote $out/$2"
}

# The logon window, as it opens.
start_guard
shoot "$logon" logon.png

# The mouse over the tray icon (Wine's own tray window, shown when there
# is no desktop's tray) opens the supervisor window. The icon sits at the
# left of the window, below a caption when Wine draws one itself: the
# mouse goes down that side until the supervisor window opens.
before=$(guard_windows)
tray=$(xdotool search --onlyvisible --name "Wine System Tray" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$tray")"
for dy in $(seq 4 4 "$((HEIGHT - 2))"); do
  xdotool mousemove $((X + 10)) $((Y + dy))
  sleep 0.2
  [ -n "$(comm -13 <(sort <<<"$before") <(guard_windows | sort))" ] && break
done
supervisor=$(wait_new_window "$before")
shoot "$supervisor" supervisor.png
stop_guard

# Nobody logs on within a second: the countdown of 30 seconds.
start_guard TimeForLog=1 EndTime=30
countdown=$(wait_new_window "$logon")
sleep 2
shoot "$countdown" countdown.png
stop_guard
