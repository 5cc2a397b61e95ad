#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Quick when everything is present: apt runs only for what is missing.
set -euo pipefail
PACKAGES=(build-essential cmake ninja-build pkg-config ccache qt6-base-dev libqt6opengl6-dev
  qt6-charts-dev libqt6sql6-sqlite libsqlite3-dev libminizip-dev libxlsxwriter-dev libfreexl-dev
  libcurl4-openssl-dev libsodium-dev fonts-dejavu-core poppler-utils xvfb xauth python3-aiosmtpd
  python3-xlwt qt6-translations-l10n sqlite3 openssl qt6-image-formats-plugins
  firebird3.0-server firebird3.0-utils firebird-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
