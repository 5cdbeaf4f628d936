#!/usr/bin/env bash
# Installs the Debian 12 packages Kelmora needs to build, run and test, when they are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache lld
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libqt6sql6-ibase libgl-dev libqt6svg6
  firebird-dev libfbclient2 firebird3.0-server firebird3.0-utils
  libgsf-1-dev libssl-dev libacl1-dev libboost1.74-dev
  libxlsxwriter-dev libfreexl-dev python3 python3-xlrd poppler-utils
  clang libclang-rt-14-dev
  fonts-dejavu-core fonts-liberation
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
