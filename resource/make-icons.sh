#!/usr/bin/env bash
# Renders the application icon's larger PNGs from DownLoad_Varro.svg (rsvg-convert, from
# librsvg2-bin). The 16 and 32 pixel PNGs are drawn by hand, pixel by pixel, and stay as they
# are. The PNGs are checked in; run this again after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for size in 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --output "DownLoad_Varro-$size.png" \
        DownLoad_Varro.svg
done
