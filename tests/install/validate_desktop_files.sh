#!/usr/bin/env bash
# The menu entry and the software-centre description pass the validators
# desktops and software centres hold them to.
set -euo pipefail
SRC=$1
desktop-file-validate "$SRC/packaging/org.korvalix.Korvalix.desktop"
appstreamcli validate --no-net "$SRC/packaging/org.korvalix.Korvalix.metainfo.xml"
# The desktop file names the icon and the program that are installed.
grep -qx 'Icon=korvalix' "$SRC/packaging/org.korvalix.Korvalix.desktop"
grep -qx 'Exec=korvalix' "$SRC/packaging/org.korvalix.Korvalix.desktop"
[ -f "$SRC/packaging/korvalix.svg" ]
echo "desktop file and metainfo valid"
