#!/usr/bin/env bash
# Renders the program's icon (packaging/kelmora.svg) into the PNG sizes of the hicolor theme under
# packaging/icons/. Run it after changing the SVG and commit the results.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v rsvg-convert >/dev/null || {
  echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
  exit 1
}
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p packaging/icons/${size}x${size}
  rsvg-convert -w $size -h $size packaging/kelmora.svg -o packaging/icons/${size}x${size}/kelmora.png
done
