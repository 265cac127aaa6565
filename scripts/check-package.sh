#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, checks it with
# lintian, installs it with apt-get and runs the installed programs: the
# version, then a whole console update of a sample installation written by the
# installed kalimo-sample. Run as root on a Debian 12 machine.
# Usage: scripts/check-package.sh [BUILD_DIR]
set -euxo pipefail
build="$(realpath "${1:-build}")"

cd "$build"
rm -f kalimo-update_*.deb
cpack -G DEB
lintian --fail-on error --tag-display-limit 0 kalimo-update_*.deb
apt-get install -y ./kalimo-update_*.deb

cd /
test "$(command -v kalimo-update)" = /usr/bin/kalimo-update
kalimo-update --version
dpkg -L kalimo-update | grep -x /usr/share/man/man1/kalimo-update.1.gz
dpkg -L kalimo-update | grep -x /usr/share/applications/kalimo-update.desktop
# The installed entry with its actions, and its icon at every size of the theme.
desktop-file-validate /usr/share/applications/kalimo-update.desktop
for size in 16 22 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/kalimo-update.png
  dpkg -L kalimo-update | grep -x "$icon"
  test "$(/usr/bin/identify -format '%wx%h' "$icon")" = "${size}x${size}"
done
dpkg -L kalimo-update | grep -x /usr/share/icons/hicolor/scalable/apps/kalimo-update.svg

sample="$(mktemp -d)"
trap 'rm -rf "$sample"' EXIT
kalimo-sample "$sample/installation"
kalimo-update --yes --ini "$sample/installation/config/Kalimoware/Kalimo.ini" \
  --release "$sample/installation/tool/KalimoUD.mdb" > "$sample/run.log"
grep -qx "Installation terminée" "$sample/run.log"
sqlite3 "$sample/installation/host/Kalimo.mdb" "SELECT LastUpdate FROM Systeme" | grep -x 34
