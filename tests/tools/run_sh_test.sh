#!/usr/bin/env bash
# tools/run.sh with the GUI replaced by a stub that reports it started and
# waits to be released: two runs share one simulator, which only the run that
# started it stops, once the other is done; a port held by a foreign program
# and a simulator that fails stop the run with a message; every simulator
# writes its own log.
set -euo pipefail
SRC=$1
BUILD=$2
TMP=$(mktemp -d)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$TMP"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for f in "$TMP"/*.out; do echo "--- $f"; cat "$f"; done >&2; exit 1; }

# A build folder of its own, so the developer's settings and logs stay untouched.
mkdir -p "$TMP/build/bin"
cp "$BUILD/bin/sensor_sim" "$BUILD/bin/korvalix_settings" "$TMP/build/bin/"
cat > "$TMP/stub" <<'STUB'
#!/usr/bin/env bash
# Stands in for the tool: says it started, then waits to be released.
echo started > "$STUB_DIR/$STUB_NAME.ready"
read -r _ < "$STUB_DIR/$STUB_NAME.gate"
STUB
chmod +x "$TMP/stub"
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export KORVALIX_RUN_SKIP_SETUP=1 KORVALIX_BUILD_DIR="$TMP/build" KORVALIX_SIM_PORT="$PORT" STUB_DIR="$TMP"
LOGS=$TMP/build/logs

# Starts run.sh with the stub called NAME in the background; returns once the stub runs.
start_run() {
  local name=$1
  mkfifo "$TMP/$name.ready" "$TMP/$name.gate"
  exec {ready}<> "$TMP/$name.ready"
  STUB_NAME=$name KORVALIX_RUN_PROGRAM="$TMP/stub" "$SRC/tools/run.sh" > "$TMP/$name.out" 2>&1 &
  RUN_PID=$!
  PIDS+=("$RUN_PID")
  read -r -t 20 -u "$ready" _ || fail "$name: the stub never started"
  exec {ready}<&-
}
release() { timeout 20 bash -c "echo go > '$TMP/$1.gate'" || fail "$1: stub not waiting"; }
sim_pid() { cat "$LOGS/sensor_sim.pid"; }
alive() { kill -0 "$1" 2>/dev/null; }

# 1. First run: writes the settings through the storage code and starts a simulator.
start_run first
FIRST=$RUN_PID
grep -q "listens on 127.0.0.1:$PORT" "$TMP/first.out" || fail "first run did not report the simulator"
SIM=$(sim_pid)
alive "$SIM" || fail "no simulator running"
[ "$("$TMP/build/bin/korvalix_settings" show "$TMP/build/bin/PanelSettings.cfg")" = "tcp 127.0.0.1 $PORT" ] ||
  fail "settings do not point at the simulator"

# 2. Second run at the same time: uses the running simulator, starts none.
start_run second
SECOND=$RUN_PID
grep -q "already listens on 127.0.0.1:$PORT (pid $SIM): using it" "$TMP/second.out" || fail "second run did not reuse"
[ "$(ls "$LOGS"/sensor_sim-*.log | wc -l)" -eq 1 ] || fail "a second simulator was started"

# 3. The first run ends while the second still runs: the simulator stays up.
release first
# The first run says so, then waits; its message is the sign it got there.
for _ in $(seq 200); do grep -q "still used by another" "$TMP/first.out" && break; sleep 0.05; done
grep -q "still used by another" "$TMP/first.out" || fail "first run did not wait for the second"
alive "$SIM" || fail "the simulator was stopped under the second run"
alive "$FIRST" || fail "the first run ended before the second"

# 4. The second run ends: it leaves the simulator alone; the first stops it and ends.
release second
wait "$SECOND" || fail "second run failed"
wait "$FIRST" || fail "first run failed"
! alive "$SIM" || fail "the simulator outlived both runs"
[ ! -e "$LOGS/sensor_sim.pid" ] || fail "stale pid file"

# 5. A third run starts a new simulator with a log of its own.
start_run third
THIRD_SIM=$(sim_pid)
[ "$THIRD_SIM" != "$SIM" ] || fail "no new simulator"
release third
wait "$RUN_PID" || fail "third run failed"
[ "$(ls "$LOGS"/sensor_sim-*.log | wc -l)" -eq 2 ] || fail "expected two simulator logs: $(ls "$LOGS")"
grep -q "^TCP 127.0.0.1 $PORT" "$(ls "$LOGS"/sensor_sim-*.log | head -1)" || fail "the log lacks the simulator's output"

# 6. The port held by another program (here a simulator this test started):
#    the run stops with a message and leaves that program running.
mkfifo "$TMP/foreign.fifo"
"$TMP/build/bin/sensor_sim" --tcp "$PORT" > "$TMP/foreign.fifo" 2>&1 &
FOREIGN=$!
PIDS+=("$FOREIGN")
exec {sim_out}< "$TMP/foreign.fifo"
read -r -t 20 -u "$sim_out" _ || fail "foreign simulator did not start"
status=0
KORVALIX_RUN_PROGRAM=/bin/true "$SRC/tools/run.sh" > "$TMP/taken.out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "port taken: status $status"
grep -q "port $PORT on 127.0.0.1 is taken by another program" "$TMP/taken.out" || fail "no port-taken message"
alive "$FOREIGN" || fail "run.sh stopped a simulator it did not start"

# 7. A simulator that fails at start. It closes every descriptor a moment
#    before it ends, so run.sh sees the end of its output while the process is
#    still there (as a process that has just ended is, until it is reaped).
kill "$FOREIGN"
wait "$FOREIGN" 2>/dev/null || true
cat > "$TMP/broken_sim" <<'BROKEN'
#!/usr/bin/env bash
echo "sensor_sim: broken" >&2
for fd in $(seq 3 255); do eval "exec $fd>&-"; done 2>/dev/null
exec >&- 2>&-
sleep 0.3
exit 3
BROKEN
chmod +x "$TMP/broken_sim"
mv "$TMP/broken_sim" "$TMP/build/bin/sensor_sim"
status=0
KORVALIX_RUN_PROGRAM=/bin/true "$SRC/tools/run.sh" > "$TMP/broken.out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "broken simulator: status $status"
grep -q "failed to start: it ended at once with status 3" "$TMP/broken.out" || fail "no failure message"
echo "run.sh: shared, stopped by its starter, per-run logs, port taken and failure reported"
