#!/usr/bin/env bash
# Installs into a temporary prefix and runs the installed programs as the user
# running the tests (root in the test run, as on many bench PCs):
# - the GUI finds its panels in <prefix>/share/korvalix, opens the data file
#   named on its command line, and gets as far as asking the (simulated)
#   sensor for its firmware string;
# - settings and recent files go to $XDG_CONFIG_HOME/korvalix, the journal of
#   an upload to $XDG_DATA_HOME/korvalix, where both programs look for it;
# - nothing but the three programs is ever in <prefix>/bin, root or not;
# - the README's example round against the simulator runs as written.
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
D=$P/share/doc/korvalix
for f in bin/korvalix bin/korvalix-cli bin/sensor_sim share/korvalix/KorvalixV59.uir \
  share/applications/org.korvalix.Korvalix.desktop share/metainfo/org.korvalix.Korvalix.metainfo.xml \
  share/mime/packages/org.korvalix.Korvalix.xml share/icons/hicolor/scalable/apps/korvalix.svg \
  share/man/man1/korvalix.1.gz share/man/man1/korvalix-cli.1.gz share/man/man1/sensor_sim.1.gz \
  share/doc/korvalix/copyright share/doc/korvalix/changelog.Debian.gz share/doc/korvalix/examples/README.md; do
  [ -f "$P/$f" ] || fail "$f not installed"
done
[ ! -e "$P/bin/KorvalixV59.uir" ] || fail "the resource file landed beside the program"
# The generated man page names the command, not the build folder it was made in.
! zgrep -q "$BUILD" "$P/share/man/man1/sensor_sim.1.gz" || fail "sensor_sim.1 names the build folder"
man -l "$P/share/man/man1/sensor_sim.1.gz" 2>/dev/null | grep -q -- '--tcp' || fail "sensor_sim.1 lacks --tcp"
man -l "$P/share/man/man1/korvalix.1.gz" 2>/dev/null | grep -q 'XDG_DATA_HOME' || fail "korvalix.1 lacks FILES"

# The user's folders, and a user who may write the program's folder (root may
# write /usr/bin; so may the owner of a temporary prefix).
export HOME=$TMP/home XDG_CONFIG_HOME=$TMP/config XDG_DATA_HOME=$TMP/data
mkdir -p "$HOME"
[ -w "$P/bin" ] || fail "the test needs a program folder it could write"
[ "$(id -u)" -eq 0 ] || echo "note: not run as root; the program folder is writable all the same"

# Information without a display.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$P/bin/korvalix" --version | grep -q '^korvalix 5\.9\.0' ||
  fail "korvalix --version"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$P/bin/korvalix" --help | grep -q '^Usage: korvalix' ||
  fail "korvalix --help"

# The installed simulator, on a free port; its lines come through a FIFO.
mkfifo "$TMP/sim.out"
"$P/bin/sensor_sim" --tcp 0 > "$TMP/sim.out" 2>&1 &
PIDS+=($!)
exec 3< "$TMP/sim.out"
read -r -t 20 -u 3 line || fail "the simulator did not start"
[[ $line =~ ^TCP\ 127\.0\.0\.1\ ([0-9]+)$ ]] || fail "unexpected simulator line: $line"
PORT=${BASH_REMATCH[1]}
SETTINGS=$("$BUILD/bin/korvalix_settings" where "$P/bin")
[ "$SETTINGS" = "$XDG_CONFIG_HOME/korvalix/PanelSettings.cfg" ] || fail "settings placed at $SETTINGS"
"$BUILD/bin/korvalix_settings" write-tcp "$SETTINGS" "$P/bin" 127.0.0.1 "$PORT"

EXAMPLE=$D/examples/model200_three_channels.dat
QT_QPA_PLATFORM=offscreen "$P/bin/korvalix" "$EXAMPLE" > "$TMP/korvalix.out" 2>&1 &
KORVALIX=$!
PIDS+=("$KORVALIX")
got=""
while read -r -t 30 -u 3 line; do
  [[ $line == RX\ * ]] && { got=1; break; }
done
[ -n "$got" ] || fail "the installed program never reached the sensor: $(cat "$TMP/korvalix.out")"
# The file named on the command line is loaded: it heads the recent files.
RECENT=$XDG_CONFIG_HOME/korvalix/recent.ini
for _ in $(seq 100); do
  grep -qF "$EXAMPLE" "$RECENT" 2>/dev/null && break
  sleep 0.2
done
grep -qF "1=$EXAMPLE" "$RECENT" 2>/dev/null || fail "the named data file was not loaded: $(cat "$TMP/korvalix.out")"
kill -0 "$KORVALIX" 2>/dev/null || fail "the installed program ended: $(cat "$TMP/korvalix.out")"
! grep -q 'cannot load' "$TMP/korvalix.out" || fail "$(cat "$TMP/korvalix.out")"

# An upload from the installed command-line tool records into the journal
# both programs use, and the journal command finds it there.
"$P/bin/korvalix-cli" upload "$EXAMPLE" --setpoint auto --tcp "127.0.0.1:$PORT" > "$TMP/upload.out" 2>&1 ||
  fail "korvalix-cli upload: $(cat "$TMP/upload.out")"
JOURNAL=$XDG_DATA_HOME/korvalix/journal.jsonl
[ "$(wc -l < "$JOURNAL")" -eq 2 ] || fail "no journal records (STARTED and outcome) in $JOURNAL"
"$P/bin/korvalix-cli" journal --csv | grep -q ',SUCCESS,' || fail "korvalix-cli journal does not find the record"

kill "$KORVALIX"
wait "$KORVALIX" 2>/dev/null || true

# The README's round against the simulator, as written, with the installed
# programs first on the PATH; only the port is one that is free here.
SRC=$1
awk '/<!-- simulator example -->/{found=1; next} found && /^```sh/{inside=1; next} inside && /^```/{exit} inside' \
  "$SRC/README.md" > "$TMP/readme_example.sh"
[ -s "$TMP/readme_example.sh" ] || fail "the README's simulator example was not found"
grep -q '^examples=/usr/share/doc/korvalix/examples ' "$TMP/readme_example.sh" || fail "the example's folder changed"
FREE=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sed -i -e "s|^examples=/usr/share/doc/korvalix/examples|examples=$D/examples|" -e "s/10001/$FREE/g" \
  "$TMP/readme_example.sh"
# Should a line fail, the simulator it started goes with the script.
sed -i '1i trap '"'"'kill $(jobs -p) 2>/dev/null || true'"'"' EXIT' "$TMP/readme_example.sh"
mkdir "$TMP/work"
(cd "$TMP/work" && PATH="$P/bin:$PATH" bash -e "$TMP/readme_example.sh") > "$TMP/readme.out" 2>&1 ||
  fail "the README's example failed: $(cat "$TMP/readme.out")"
grep -q '^model: 520 LUMAVEX3 TZU' "$TMP/readme.out" || fail "identify: $(cat "$TMP/readme.out")"
grep -q '^uploaded 3 CF tables' "$TMP/readme.out" || fail "upload: $(cat "$TMP/readme.out")"
[ "$(head -c 5 "$TMP/work/report.pdf")" = "%PDF-" ] || fail "no report: $(cat "$TMP/readme.out")"
[ "$(wc -l < "$JOURNAL")" -eq 4 ] || fail "the example's upload is not in the journal"
[ "$(ls -A "$P/bin" | sort | tr '\n' ' ')" = "korvalix korvalix-cli sensor_sim " ] ||
  fail "files in the program folder: $(ls -A "$P/bin")"
echo "installed programs: panels from $P/share/korvalix, files in $XDG_CONFIG_HOME and $XDG_DATA_HOME, $P/bin untouched"
