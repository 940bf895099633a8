#!/usr/bin/env bash
# The menu entry, the software-centre description and the file types pass the
# validators desktops and software centres hold them to.
set -euo pipefail
SRC=$1
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
DESKTOP=$SRC/packaging/org.korvalix.Korvalix.desktop
desktop-file-validate "$DESKTOP"
appstreamcli validate --no-net "$SRC/packaging/org.korvalix.Korvalix.metainfo.xml"
# The desktop file names the icon and the program that are installed, and
# hands the chosen files to it.
grep -qx 'Icon=korvalix' "$DESKTOP" || fail "Icon="
grep -qx 'Exec=korvalix %F' "$DESKTOP" || fail "Exec="
[ -f "$SRC/packaging/korvalix.svg" ]

# The file types: the database tool takes them, *.dat and *.equ resolve to
# them, an equation file is also known by its first lines, and the desktop
# file and the metainfo name exactly these types.
mkdir -p "$TMP/mime/packages"
cp "$SRC/packaging/org.korvalix.Korvalix.mime.xml" "$TMP/mime/packages/org.korvalix.Korvalix.xml"
xmllint --noout "$TMP/mime/packages/org.korvalix.Korvalix.xml"
update-mime-database "$TMP/mime" > "$TMP/update.log" 2>&1
! grep -Eiq 'fail|error|warning' "$TMP/update.log" || fail "update-mime-database: $(cat "$TMP/update.log")"
grep -qx '50:application/x-korvalix-data:\*\.dat' "$TMP/mime/globs2" || fail "globs: $(cat "$TMP/mime/globs2")"
grep -qx '50:application/x-korvalix-equation:\*\.equ' "$TMP/mime/globs2" || fail "globs: $(cat "$TMP/mime/globs2")"
grep -aq 'application/x-korvalix-equation' "$TMP/mime/magic" || fail "no magic for equation files"
types=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$SRC/packaging/org.korvalix.Korvalix.mime.xml" | sort | tr '\n' ';')
[ "$(grep '^MimeType=' "$DESKTOP" | cut -d= -f2 | tr ';' '\n' | grep . | sort | tr '\n' ';')" = "$types" ] ||
  fail "MimeType= does not list $types"
[ "$(sed -n 's/.*<mediatype>\(.*\)<\/mediatype>.*/\1/p' "$SRC/packaging/org.korvalix.Korvalix.metainfo.xml" | sort | tr '\n' ';')" = "$types" ] ||
  fail "the metainfo does not provide $types"
echo "desktop file, metainfo and file types valid"
