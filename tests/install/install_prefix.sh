#!/usr/bin/env bash
# Installs into a temporary prefix and starts the installed program offscreen:
# it must find its panels in <prefix>/share/korvalix and get as far as asking
# the (simulated) sensor for its firmware string, which it does only after
# both panels loaded and the settings were read.
set -euo pipefail
BUILD=$2
TMP=$(mktemp -d)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$TMP"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$TMP/usr" > "$TMP/install.log"
P=$TMP/usr
for f in bin/korvalix bin/korvalix-cli bin/sensor_sim share/korvalix/KorvalixV59.uir \
  share/applications/org.korvalix.Korvalix.desktop share/metainfo/org.korvalix.Korvalix.metainfo.xml \
  share/icons/hicolor/scalable/apps/korvalix.svg share/man/man1/korvalix.1 share/man/man1/korvalix-cli.1 share/man/man1/sensor_sim.1; do
  [ -f "$P/$f" ] || fail "$f not installed"
done
[ ! -e "$P/bin/KorvalixV59.uir" ] || fail "the resource file landed beside the program"
# The generated man page names the command, not the build folder it was made in.
! grep -q "$BUILD" "$P/share/man/man1/sensor_sim.1" || fail "sensor_sim.1 names the build folder"
man -l "$P/share/man/man1/sensor_sim.1" 2>/dev/null | grep -q -- '--tcp' || fail "sensor_sim.1 lacks --tcp"
man -l "$P/share/man/man1/korvalix.1" 2>/dev/null | grep -q 'XDG_CONFIG_HOME' || fail "korvalix.1 lacks FILES"

# The command-line tool finds the modules of its link and drawing commands
# under the prefix it was installed into.
modules=("$P"/lib*/korvalix/korvalix-cli-draw.so)
[ -f "${modules[0]}" ] || fail "korvalix-cli-draw.so not installed: $(cd "$P" && find . -name '*.so')"
[ -f "$(dirname "${modules[0]}")/korvalix-cli-link.so" ] || fail "korvalix-cli-link.so not installed"
QT_QPA_PLATFORM=offscreen "$P/bin/korvalix-cli" report "$1/examples/model200_three_channels.dat" --model 200 \
  --setpoint 35 --journal "$TMP/journal.jsonl" -o "$TMP/report.pdf" 2> "$TMP/report.err" ||
  fail "the installed korvalix-cli report: $(cat "$TMP/report.err")"
[ "$(head -c 5 "$TMP/report.pdf")" = "%PDF-" ] || fail "the installed korvalix-cli wrote no PDF"

# The installed simulator, on a free port; its lines come through a FIFO.
mkfifo "$TMP/sim.out"
"$P/bin/sensor_sim" --tcp 0 > "$TMP/sim.out" 2>&1 &
PIDS+=($!)
exec 3< "$TMP/sim.out"
read -r -t 20 -u 3 line || fail "the simulator did not start"
[[ $line =~ ^TCP\ 127\.0\.0\.1\ ([0-9]+)$ ]] || fail "unexpected simulator line: $line"
PORT=${BASH_REMATCH[1]}
"$BUILD/bin/korvalix_settings" write-tcp "$P/bin/PanelSettings.cfg" "$P/bin" 127.0.0.1 "$PORT"

QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$TMP/config" "$P/bin/korvalix" > "$TMP/korvalix.out" 2>&1 &
KORVALIX=$!
PIDS+=("$KORVALIX")
got=""
while read -r -t 30 -u 3 line; do
  [[ $line == RX\ * ]] && { got=1; break; }
done
[ -n "$got" ] || fail "the installed program never reached the sensor: $(cat "$TMP/korvalix.out")"
kill -0 "$KORVALIX" 2>/dev/null || fail "the installed program ended: $(cat "$TMP/korvalix.out")"
! grep -q 'cannot load' "$TMP/korvalix.out" || fail "$(cat "$TMP/korvalix.out")"
echo "installed program started and reached the simulator on port $PORT"
