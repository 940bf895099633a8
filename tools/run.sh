#!/usr/bin/env bash
# Sets up the machine (Debian 12 packages), builds the tool and starts it.
#
# Until a sensor has been configured, the bundled sensor simulator is started
# on 127.0.0.1:10001 and the tool is pointed at it, so the whole job can be
# tried without hardware. Once the interface panel's settings name anything
# else (a serial port, another server), the simulator is never started.
#
# A second run while the first one's simulator is up uses that simulator; the
# run that started it stops it once no other run needs it. Every simulator
# writes its own log, build/logs/sensor_sim-<date>-<time>-<pid>.log.
#
# Environment:
#   KORVALIX_RUN_SKIP_SETUP=1  neither install packages nor build
#   KORVALIX_BUILD_DIR=DIR     the build folder (default build)
#   KORVALIX_SIM_PORT=N        the simulator's TCP port (default 10001)
#   KORVALIX_RUN_PROGRAM=CMD   start CMD instead of the tool (tests)
set -euo pipefail
cd "$(dirname "$0")/.."

[ "${KORVALIX_RUN_SKIP_SETUP:-0}" = 1 ] || tools/setup.sh
BUILD=${KORVALIX_BUILD_DIR:-build}
BIN=$(cd "$BUILD/bin" && pwd)
LOGS=$BUILD/logs
SIM_PORT=${KORVALIX_SIM_PORT:-10001}
SIM_FIRMWARE="LUMAVEX3 V1.07 (simulated sensor)"
SIM_READY_SECONDS=10
read -ra PROGRAM <<< "${KORVALIX_RUN_PROGRAM:-$BIN/korvalix}"

# The settings file the tool will use, read and written by the tool's own code.
SETTINGS=$("$BIN/korvalix_settings" where "$BIN")

uses_simulator() {
  [ ! -f "$SETTINGS" ] && return 0
  [ "$("$BIN/korvalix_settings" show "$SETTINGS" 2>/dev/null)" = "tcp 127.0.0.1 $SIM_PORT" ]
}

# A simulator an earlier run started: its pid file names a live process that
# is this build's sensor_sim.
running_simulator() {
  local pid
  pid=$(cat "$LOGS/sensor_sim.pid" 2>/dev/null) || return 1
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  [ "$(readlink -f "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f "$BIN/sensor_sim")" ] || return 1
  echo "$pid"
}

SIM_PID=""
SIM_FIFO=""
stop_simulator() {
  [ -n "$SIM_PID" ] || return 0
  # Every run that uses the simulator holds the shared lock on fd 9 until it ends.
  if ! flock -xn 9; then
    echo "The sensor simulator (pid $SIM_PID) is still used by another tools/run.sh;" \
      "it stops when that one ends (Ctrl+C stops it now)."
    trap 'kill "$SIM_PID" 2>/dev/null; exit 130' INT TERM
    flock -x 9
  fi
  kill "$SIM_PID" 2>/dev/null || true
  wait "$SIM_PID" 2>/dev/null || true
  rm -f "$LOGS/sensor_sim.pid"
  SIM_PID=""
}
cleanup() {
  stop_simulator
  [ -z "$SIM_FIFO" ] || rm -f "$SIM_FIFO"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Starts the simulator and waits until it says it listens, or fails.
start_simulator() {
  local log line started=""
  log="$LOGS/sensor_sim-$(date +%Y%m%d-%H%M%S)-$$.log"
  SIM_FIFO=$(mktemp -u "${TMPDIR:-/tmp}/korvalix-run.XXXXXX")
  mkfifo -m 600 "$SIM_FIFO"
  # tee -p goes on logging once this script stops reading the first lines.
  "$BIN/sensor_sim" --tcp "$SIM_PORT" --firmware "$SIM_FIRMWARE" \
    > >(tee -p -a "$log" > "$SIM_FIFO") 2>&1 8>&- 9>&- &
  SIM_PID=$!
  exec 7< "$SIM_FIFO"
  local read_status=0
  while IFS= read -r -t "$SIM_READY_SECONDS" -u 7 line || { read_status=$?; false; }; do
    case $line in
      "TCP 127.0.0.1 $SIM_PORT") started=1; break ;;
      *"cannot listen"*)
        exec 7<&-
        wait "$SIM_PID" 2>/dev/null || true
        SIM_PID=""
        echo "tools/run.sh: port $SIM_PORT on 127.0.0.1 is taken by another program, so the sensor" \
          "simulator cannot start. See which with: ss -ltnp 'sport = :$SIM_PORT'; stop it, or" \
          "choose your sensor on the interface panel. Log: $log" >&2
        exit 1 ;;
    esac
  done
  exec 7<&-
  if [ -z "$started" ]; then
    local status=0 why
    if [ "$read_status" -le 128 ]; then
      # Its output ended: it has ended, or is ending. A process that has just
      # ended still answers kill -0 until this shell has reaped it.
      for _ in $(seq $((SIM_READY_SECONDS * 10))); do
        kill -0 "$SIM_PID" 2>/dev/null || break
        sleep 0.1
      done
    fi
    if kill -0 "$SIM_PID" 2>/dev/null; then
      why="it did not report listening within ${SIM_READY_SECONDS} s"
      kill "$SIM_PID" 2>/dev/null || true
      wait "$SIM_PID" 2>/dev/null || true
    else
      wait "$SIM_PID" 2>/dev/null || status=$?
      why="it ended at once with status $status"
    fi
    SIM_PID=""
    echo "tools/run.sh: the sensor simulator failed to start: $why. Its log: $log" >&2
    exit 1
  fi
  echo "$SIM_PID" > "$LOGS/sensor_sim.pid"
  echo "No sensor configured yet: the sensor simulator listens on 127.0.0.1:$SIM_PORT (log: $log)"
}

if uses_simulator; then
  mkdir -p "$LOGS"
  if [ ! -f "$SETTINGS" ]; then
    "$BIN/korvalix_settings" write-tcp "$SETTINGS" "$BIN" 127.0.0.1 "$SIM_PORT"
  fi
  # fd 8: one run at a time decides; fd 9: held shared by every run using the simulator.
  exec 8>> "$LOGS/sensor_sim.decide.lock" 9>> "$LOGS/sensor_sim.users.lock"
  flock -x 8
  if pid=$(running_simulator); then
    flock -s 9
    # Its starter may have stopped it while this run waited for the lock.
    if pid=$(running_simulator); then
      echo "A sensor simulator started by another tools/run.sh already listens on" \
        "127.0.0.1:$SIM_PORT (pid $pid): using it."
    else
      start_simulator
    fi
  else
    flock -s 9
    start_simulator
  fi
  flock -u 8
fi

"${PROGRAM[@]}" 8>&- 9>&-
