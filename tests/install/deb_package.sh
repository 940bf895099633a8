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
VERSION=5.9.0-1
[[ $(basename "$DEB") == korvalix_${VERSION}_$(dpkg --print-architecture).deb ]] || fail "file name $(basename "$DEB")"

dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's|^\./|/|' > "$TMP/files"
D=/usr/share/doc/korvalix
for f in /usr/bin/korvalix /usr/bin/korvalix-cli /usr/bin/sensor_sim /usr/share/korvalix/KorvalixV59.uir \
  /usr/share/applications/org.korvalix.Korvalix.desktop /usr/share/metainfo/org.korvalix.Korvalix.metainfo.xml \
  /usr/share/mime/packages/org.korvalix.Korvalix.xml /usr/share/icons/hicolor/scalable/apps/korvalix.svg \
  /usr/share/man/man1/korvalix.1.gz /usr/share/man/man1/korvalix-cli.1.gz /usr/share/man/man1/sensor_sim.1.gz \
  $D/copyright $D/changelog.Debian.gz $D/examples/README.md $D/examples/model200_three_channels.dat; do
  grep -qx "$f" "$TMP/files" || fail "$f missing from the package"
done
# Every example run the README's table names is there.
for f in $(grep -o '`[a-z0-9_]*\.dat`' "$1/examples/README.md" | tr -d '`'); do
  grep -qx "$D/examples/$f" "$TMP/files" || fail "example $f missing from the package"
done
grep -Eqx '/usr/lib/(.*/)?korvalix/korvalix-cli-link\.so' "$TMP/files" || fail "korvalix-cli-link.so missing from the package"
grep -Eqx '/usr/lib/(.*/)?korvalix/korvalix-cli-draw\.so' "$TMP/files" || fail "korvalix-cli-draw.so missing from the package"
grep -Eqx '/usr/lib/(.*/)?korvalix/korvalix-cli-plant\.so' "$TMP/files" || fail "korvalix-cli-plant.so missing from the package"
# Only the three programs go to /usr/bin; nothing under the build's names.
[ "$(grep -c '^/usr/bin/.' "$TMP/files")" -eq 3 ] || fail "unexpected programs: $(grep '^/usr/bin/' "$TMP/files")"
! grep -Eq 'test|bench|PanelSettings' "$TMP/files" || fail "build-only files packaged"

[ "$(dpkg-deb -f "$DEB" Package)" = korvalix ] || fail "package name"
[ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] || fail "version"
# The changelog's newest entry is this version.
mkdir "$TMP/root"
dpkg-deb -x "$DEB" "$TMP/root"
[ "$(zcat "$TMP/root$D/changelog.Debian.gz" | head -1 | sed -n 's/^korvalix (\([^)]*\)).*/\1/p')" = "$VERSION" ] ||
  fail "changelog names another version: $(zcat "$TMP/root$D/changelog.Debian.gz" | head -1)"
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
# Libraries found by dpkg-shlibdeps, and the Qt plugins it cannot see.
for need in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6 \
  libqt6charts6 libnettle8 qt6-qpa-plugins libqt6svg6; do
  tr ',' '\n' <<< "$DEPENDS" | awk '{print $1}' | grep -qxF "$need" || fail "Depends lacks $need: $DEPENDS"
done

# Debian's own check of the package: no error and no warning (the one that
# cannot apply to a package never uploaded to Debian is overridden, with its
# reason, in packaging/lintian-overrides).
lintian --fail-on error,warning --no-tag-display-limit "$DEB" > "$TMP/lintian.log" 2>&1 ||
  fail "lintian: $(grep -v 'root privileges' "$TMP/lintian.log")"
! grep -Eq '^[EW]: ' "$TMP/lintian.log" || fail "lintian: $(cat "$TMP/lintian.log")"
echo "package $(basename "$DEB"), Depends: $DEPENDS; lintian: no errors, no warnings"
