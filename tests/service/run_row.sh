#!/usr/bin/env bash
# One row of the service's tests under Wine, in a prefix of its own:
#   run_row.sh WIN_BUILD_DIR ROW
# The prefix is a fresh copy of a template made on first use
# (WIN_BUILD_DIR/tests/service/prefixes), on the caller's X display (a
# private Xvfb when there is none). The row's tolvek.ini goes to the
# prefix's ProgramData, tolvek-service.exe is installed with the stand-in as
# its window, and pipe_client.exe checks from inside; what only the Linux
# side can see (kill -9, the X display, a prefix ended by force) is checked
# here. The rows client-* install it beside the real tolvek.exe instead,
# which client_driver.exe drives. Ends with "row ROW passed" when every
# check passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
win=$(cd "$1" && pwd)
row=$2
here="$win/tests/service"
prefixes="$here/prefixes"
out="$here/out"
mkdir -p "$prefixes" "$out"
failures=0

fail() {
  echo "FAIL $row: $*"
  failures=$((failures + 1))
}

winpath() { echo "Z:$1" | sed 's|/|\\|g'; }

# Whether the Unix process $1 belongs to this prefix.
ours() {
  { tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"
}

# The Windows processes of this prefix, seen from Linux, as "pid name".
prefix_processes() {
  local p
  for p in /proc/[0-9]*; do
    case "$(readlink "$p/exe" 2>/dev/null)" in
      */wine | */wine-preloader | */wine64 | */wine64-preloader) ;;
      *) continue ;;
    esac
    ours "${p#/proc/}" && echo "${p#/proc/} $(cat "$p/comm" 2>/dev/null)"
  done
}

# The template, made once for every row and run side by side safely.
make_template() {
  (
    exec 9>"$prefixes/template.lock"
    flock 9
    if [ ! -f "$prefixes/template/system.reg" ]; then
      export WINEPREFIX="$prefixes/template" WINEARCH=win32 WINEDEBUG=-all
      export WINEDLLOVERRIDES="mscoree,mshtml="
      rm -rf "$WINEPREFIX"
      wineboot -i >/dev/null 2>&1 </dev/null
      wineserver -w
    fi
  )
}

make_template
export TOLVEK_WINEPREFIX="$prefixes/$row"
build=$here
. "$root/scripts/wine-env.sh"
# What an earlier run of this row left behind (a run cut short, a prefix
# whose server died) would take this run's pipe and windows.
for pid in $(prefix_processes | awk '{ print $1 }'); do kill -9 "$pid" 2>/dev/null; done
rm -rf "${prefixes:?}/$row"
cp -a "$prefixes/template" "$prefixes/$row"
trap wine_env_stop EXIT
TOLVEK_OWN_X=0 wine_env_start

data="$WINEPREFIX/drive_c/ProgramData/TOLVEK"
service_exe="$win/tolvek-service.exe"
driver_exe="$here/pipe_client.exe"
stand_in=$(winpath "$here/stand_in.exe")

# The row's configuration, its dates those of today and yesterday, with
# the CR LF line ends of a file written on Windows.
put_ini() {
  mkdir -p "$data"
  sed -e "s|@TODAY@|$(date +%d/%m/%y)|g" -e "s|@YESTERDAY@|$(date -d yesterday +%d/%m/%y)|g" \
    -e 's/$/\r/' "$root/tests/service/fixtures/$1.ini" >"$data/tolvek.ini"
}

# Every output of Wine goes to a file: what starts in the prefix must not
# hold ctest's pipe open.
service_command() {
  local name=$1
  shift
  wine "$service_exe" "$@" >"$out/$row-$name.raw" 2>&1 </dev/null
  local rc=$?
  tr -d '\r' <"$out/$row-$name.raw" | iconv -f CP1252 -t UTF-8 >"$out/$row-$name.txt"
  cat "$out/$row-$name.txt"
  return "$rc"
}

install_service() {
  service_command install /install /client-exe "$stand_in" ||
    fail "/install exited with status $?"
}

# Runs the driver's row; fails unless it passed.
driver() {
  local name=$1
  wine "$driver_exe" "$@" >"$out/$row-$name-driver.raw" 2>&1 </dev/null
  tr -d '\r' <"$out/$row-$name-driver.raw" >"$out/$row-$name-driver.txt"
  cat "$out/$row-$name-driver.txt"
  grep -qx "PASS $name" "$out/$row-$name-driver.txt" || fail "the driver's row $name did not pass"
}

# The Unix process id of the prefix's process named $1 (its first 15
# characters), waited for up to $2 tenths of a second.
prefix_pid() {
  local name=${1:0:15} i pid
  for i in $(seq 1 "$2"); do
    pid=$(prefix_processes | awk -v n="$name" '$2 == n { print $1; exit }')
    [ -n "$pid" ] && { echo "$pid"; return 0; }
    sleep 0.1
  done
  return 1
}

# Whether the Unix process $1 shows a visible window on the X display.
on_display() {
  xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1
}

row_window() {
  install_service
  driver window
  local pid
  pid=$(prefix_pid stand_in.exe 10)
  if [ -n "$pid" ] && on_display "$pid"; then
    echo "ok: the stand-in's window shows on the X display"
  else
    fail "no window of the stand-in (Unix process '$pid') on the X display"
  fi
  # A cold start: everything ended, then wineboot alone, as at a boot.
  wineserver -k
  wineserver -w
  local t0 t1 found=""
  t0=$(date +%s%3N)
  wineboot >"$out/$row-wineboot.txt" 2>&1 </dev/null &
  # Services never keep a prefix alive: a program of its own does.
  wine cmd /c pause <"$tolvek_keep_fifo" >/dev/null 2>&1 &
  for _ in $(seq 1 600); do
    for pid in $(pgrep -x stand_in.exe); do
      ours "$pid" && on_display "$pid" && found=1
    done
    [ -n "$found" ] && break
    sleep 0.01
  done
  t1=$(date +%s%3N)
  if [ -n "$found" ]; then
    echo "ok: after a cold wineboot the window showed in $((t1 - t0)) ms"
  else
    fail "no window within 6 s of a cold wineboot"
  fi
  driver window
}

row_install() {
  install_service
  grep -q "installé et démarré" "$out/$row-install.txt" || fail "/install said otherwise"
  driver installed
  service_command uninstall /uninstall || fail "/uninstall exited with status $?"
  driver uninstalled
  install_service
  driver second-start
}

# The forced end, judged as tests/e2e/own_prefix.sh judges one: the driver
# ended ForceTime - 1 to ForceTime + 5 seconds after the ordinary request
# it vetoed, and no process of the prefix left.
row_logon_wait_end() {
  put_ini wait
  install_service
  local stage="$out/$row-forced.txt" before t_end elapsed request force left
  rm -f "$stage"
  before=$(prefix_processes | wc -l)
  wine "$driver_exe" logon-wait-end "$(winpath "$stage")" >"$out/$row-driver.raw" 2>&1 </dev/null
  t_end=$(date +%s%3N)
  tr -d '\r' <"$out/$row-driver.raw" >"$out/$row-driver.txt"
  cat "$out/$row-driver.txt"
  grep -q "^FAIL" "$out/$row-driver.txt" && fail "the driver saw a fault"
  if [ ! -f "$stage" ]; then
    fail "the driver ended without reaching the forced end"
    return
  fi
  request=$(awk '$1 == "request-ms" { print $2 }' "$stage")
  force=$(awk '$1 == "force-ms" { print $2 }' "$stage")
  elapsed=$((t_end - request))
  for _ in $(seq 1 50); do
    left=$(prefix_processes)
    [ -z "$left" ] && break
    sleep 0.1
  done
  if [ "$elapsed" -lt $((force - 1000)) ] || [ "$elapsed" -gt $((force + 5000)) ]; then
    fail "the prefix ended $elapsed ms after the ordinary request, expected $force ms"
  else
    echo "ok: the prefix was ended by force $elapsed ms after the ordinary request"
  fi
  [ -z "$left" ] || fail "processes of the prefix remain: $left"
  [ "$before" -gt 0 ] || fail "no process of the prefix was seen even before"
}

# The real window: tolvek.exe and tolvek-service.exe side by side in the
# prefix's Program Files, as the installer puts them, with no tolvek.ini
# there; the service starts the tolvek.exe beside it.
row_client() {
  local folder="$WINEPREFIX/drive_c/Program Files/TOLVEK"
  mkdir -p "$folder"
  cp "$win/tolvek.exe" "$win/tolvek-service.exe" "$folder/"
  wine "$folder/tolvek-service.exe" /install >"$out/$row-install.raw" 2>&1 </dev/null
  tr -d '\r' <"$out/$row-install.raw" | iconv -f CP1252 -t UTF-8 >"$out/$row-install.txt"
  grep -q "installé et démarré" "$out/$row-install.txt" || fail "/install said otherwise"
  wine "$here/client_driver.exe" "$row" 'C:\Program Files\TOLVEK' \
    >"$out/$row-driver.raw" 2>&1 </dev/null
  tr -d '\r' <"$out/$row-driver.raw" >"$out/$row-driver.txt"
  cat "$out/$row-driver.txt"
  grep -qx "PASS $row" "$out/$row-driver.txt" || fail "the driver's row $row did not pass"
}

row_minutes() {
  put_ini minutes
  install_service
  driver minutes-run
  local pid name
  for name in stand_in.exe tolvek-service.exe; do
    pid=$(prefix_pid "$name" 10) || { fail "no $name to kill"; continue; }
    kill -9 "$pid"
    echo "killed $name (Unix process $pid) with kill -9"
  done
  # Between the two kills the service may have started a new window, which
  # would wait for the next service's pipe and pass for its window: every
  # window left goes too.
  local left=""
  for _ in $(seq 1 50); do
    left=$(prefix_processes | awk '$2 == "stand_in.exe" || $2 ~ /^tolvek-service/ { print $1 }')
    [ -z "$left" ] && break
    kill -9 $left 2>/dev/null
    sleep 0.1
  done
  [ -z "$left" ] || fail "the window and the service still run after kill -9"
  driver minutes-after
}

case "$row" in
  install) row_install ;;
  window) row_window ;;
  logon | restart | malformed | second-client | pause)
    put_ini logon
    install_service
    driver "$row"
    ;;
  logon-wait-end) row_logon_wait_end ;;
  minutes) row_minutes ;;
  no-ini)
    install_service
    driver no-ini
    ;;
  client-logon | client-second | client-release)
    put_ini client
    row_client
    ;;
  client-wait)
    put_ini client-wait
    row_client
    ;;
  universal-only)
    put_ini universal-only
    install_service
    driver universal-only
    ;;
  *)
    fail "no such row"
    ;;
esac

if [ "$failures" -eq 0 ]; then
  echo "row $row passed"
  # A passed row's prefix is not worth its room; a failed one is kept.
  wine_env_stop
  trap - EXIT
  rm -rf "${prefixes:?}/$row"
  exit 0
fi
echo "row $row failed ($failures faults); its prefix: $prefixes/$row"
# The service's own account of the run, for a failure seen only in CI.
if [ -f "$data/tolvek-service.log" ]; then
  echo "the end of its tolvek-service.log:"
  tail -n 40 "$data/tolvek-service.log" | tr -d '\r' | iconv -f CP1252 -t UTF-8
fi
exit 1
