#!/usr/bin/env bash
# Renders the application icon's larger PNGs from DownLoad_Varro.svg (rsvg-convert, from
# librsvg2-bin). The 16 and 32 pixel PNGs are drawn by hand, pixel by pixel, and stay as they
# are. The Windows icon (icon resource 128) gathers 16 to 64 pixels, what a window's icons
# need up to twice the normal display scale (ImageMagick's convert). The PNGs and the icon are
# checked in; run this again after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for size in 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --output "DownLoad_Varro-$size.png" \
        DownLoad_Varro.svg
done
convert DownLoad_Varro-16.png DownLoad_Varro-32.png DownLoad_Varro-48.png DownLoad_Varro-64.png \
    DownLoad_Varro.ico
