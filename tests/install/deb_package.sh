#!/usr/bin/env bash
# cpack -G DEB: the package holds the program and its files, nothing of the
# tests or bench tools, and declares what it needs to run.
set -euo pipefail
BUILD=$2
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$TMP" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$TMP") > "$TMP/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$TMP/cpack.log")"
debs=("$TMP"/korvalix_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one korvalix_*.deb, got: ${debs[*]}"
DEB=${debs[0]}
[[ $(basename "$DEB") == korvalix_5.9.0_$(dpkg --print-architecture).deb ]] || fail "file name $(basename "$DEB")"

dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's|^\./|/|' > "$TMP/files"
for f in /usr/bin/korvalix /usr/bin/korvalix-cli /usr/bin/sensor_sim /usr/share/korvalix/KorvalixV59.uir \
  /usr/share/applications/org.korvalix.Korvalix.desktop /usr/share/metainfo/org.korvalix.Korvalix.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/korvalix.svg /usr/share/man/man1/korvalix.1 /usr/share/man/man1/korvalix-cli.1 /usr/share/man/man1/sensor_sim.1; do
  grep -qx "$f" "$TMP/files" || fail "$f missing from the package"
done
grep -Eqx '/usr/lib/(.*/)?korvalix/korvalix-cli-link\.so' "$TMP/files" || fail "korvalix-cli-link.so missing from the package"
grep -Eqx '/usr/lib/(.*/)?korvalix/korvalix-cli-draw\.so' "$TMP/files" || fail "korvalix-cli-draw.so missing from the package"
# Only the three programs go to /usr/bin; nothing under the build's names.
[ "$(grep -c '^/usr/bin/.' "$TMP/files")" -eq 3 ] || fail "unexpected programs: $(grep '^/usr/bin/' "$TMP/files")"
! grep -Eq 'test|bench|PanelSettings' "$TMP/files" || fail "build-only files packaged"

[ "$(dpkg-deb -f "$DEB" Package)" = korvalix ] || fail "package name"
[ "$(dpkg-deb -f "$DEB" Version)" = 5.9.0 ] || fail "version"
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
# Libraries found by dpkg-shlibdeps, and the Qt plugins it cannot see.
for need in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6 \
  libqt6charts6 qt6-qpa-plugins libqt6svg6; do
  tr ',' '\n' <<< "$DEPENDS" | awk '{print $1}' | grep -qxF "$need" || fail "Depends lacks $need: $DEPENDS"
done
echo "package $(basename "$DEB"), Depends: $DEPENDS"
