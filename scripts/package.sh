#!/usr/bin/env bash
# Builds the Debian package kelmora_<version>_amd64.deb in build-release/ (Release), checks it with
# lintian and checks its file list and dependencies. BUILD_DIR may name another build directory.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
if ! command -v lintian >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends lintian
fi

build="${BUILD_DIR:-build-release}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" --target kelmora kelmora-admin kelmora_udr
rm -f "$build"/kelmora_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^project(Kelmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$build/kelmora_${version}_amd64.deb"
[ -f "$deb" ] || { echo "missing $deb" >&2; exit 1; }

# No lintian errors (warnings are shown but do not fail).
lintian --fail-on error --tag-display-limit 0 "$deb"

# The files a workstation needs.
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/kelmora ./usr/bin/kelmora-admin ./usr/share/applications/kelmora.desktop \
  ./usr/share/icons/hicolor/scalable/apps/kelmora.svg ./usr/share/icons/hicolor/48x48/apps/kelmora.png \
  ./usr/share/icons/hicolor/256x256/apps/kelmora.png ./usr/share/man/man1/kelmora.1.gz ./usr/share/man/man1/kelmora-admin.1.gz \
  ./usr/share/kelmora/migrations/001-workshop.sql ./usr/share/doc/kelmora/copyright; do
  grep -qxF "$f" <<<"$files" || { echo "package lacks $f" >&2; exit 1; }
done
# Every numbered database script, and no other script beside them (a new database and an upgrade run
# migrations/ alone).
for f in db/migrations/*.sql; do
  grep -qxF "./usr/share/kelmora/${f#db/}" <<<"$files" || { echo "package lacks $f" >&2; exit 1; }
done
stray=$(grep -E '^\./usr/share/kelmora/[^/]+\.sql$' <<<"$files" || true)
[ -z "$stray" ] || { echo "package holds scripts outside migrations/: $stray" >&2; exit 1; }
# The sign-in module for the database server.
grep -q '/firebird/3.0/plugins/udr/libkelmora_udr.so$' <<<"$files" || { echo "package lacks the UDR module" >&2; exit 1; }

# The run-time libraries: Qt 6, the Firebird client, OpenSSL, Qt's platform and SVG plugins, and the package
# of every library the program needs (libgsf comes in with the spreadsheet export).
depends=$(dpkg-deb -f "$deb" Depends)
has_dep() { grep -qE "(^|, )$1( |,|$)" <<<"$depends"; }
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6charts6 libfbclient2 libssl3 \
  qt6-qpa-plugins libqt6svg6; do
  has_dep "$p" || { echo "Depends lacks $p: $depends" >&2; exit 1; }
done
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
multiarch=$(gcc -print-multiarch)
for lib in $(readelf -d "$unpacked/usr/bin/kelmora" "$unpacked/usr/bin/kelmora-admin" |
  sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p' | sort -u); do
  # Only the native library directory: a 32-bit copy (libc6-i386 and the like) must not answer for it.
  p=$(dpkg -S "*/$multiarch/$lib" 2>/dev/null | head -1 | cut -d: -f1)
  [ -n "$p" ] || { echo "no package holds $lib" >&2; exit 1; }
  [ "$p" = libc6 ] || [ "$p" = libstdc++6 ] || [ "$p" = libgcc-s1 ] || has_dep "$p" ||
    { echo "Depends lacks $p (for $lib): $depends" >&2; exit 1; }
done
echo "$deb: $depends"
