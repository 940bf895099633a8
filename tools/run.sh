#!/usr/bin/env bash
# Sets up the machine (Debian 12 packages), builds the tool and starts it.
#
# Until a sensor has been configured, the bundled sensor simulator is started
# on 127.0.0.1:10001 and the tool is pointed at it, so the whole job can be
# tried without hardware. Once the interface panel's settings name anything
# else (a serial port, another server), the simulator is never started.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
BIN=build/bin
SETTINGS="$BIN/PanelSettings.cfg"
SIM_PORT=10001
SIM_FIRMWARE="LUMAVEX3 V1.07 (simulated sensor)"

uses_simulator() {
  [ ! -f "$SETTINGS" ] && return 0
  tr -d '\r' < "$SETTINGS" | grep -q '^COMPROTOCOL = 1$' &&
    tr -d '\r' < "$SETTINGS" | grep -q '^IP ADRESS = "127.0.0.1"$' &&
    tr -d '\r' < "$SETTINGS" | grep -q "^PORT NUMBER = \"$SIM_PORT\"\$"
}

SIM_PID=""
cleanup() { [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null || true; }
trap cleanup EXIT

if uses_simulator; then
  if [ ! -f "$SETTINGS" ]; then
    printf '[GENERAL INFO]\r\nFILE TYPE = "Panel Settings"\r\n\r\n[IP ADDRESSES]\r\nLIST ITEMS = 1\r\nIP ADDR 1 = "127.0.0.1"\r\n\r\n[COMMUNICATION SETTINGS]\r\nCOMPROTOCOL = 1\r\nCOMPORT = 1\r\nBAUDRATE = 4\r\nIP ADRESS = "127.0.0.1"\r\nPORT NUMBER = "%s"\r\n\r\n' \
      "$SIM_PORT" > "$SETTINGS"
  fi
  echo "No sensor configured yet: starting the sensor simulator on 127.0.0.1:$SIM_PORT"
  "$BIN/sensor_sim" --tcp "$SIM_PORT" --firmware "$SIM_FIRMWARE" > build/sensor_sim.log 2>&1 &
  SIM_PID=$!
  sleep 0.3
fi

"$BIN/korvalix"
