#!/usr/bin/env bash
# Draws the program's own icon with ImageMagick: a V-bit carving a curved groove into a board,
# on a rounded blue tile.  Drawn once at 256 x 256 and scaled down for the smaller sizes:
#   app/resources/icons/gravix-<n>.png  the window icon (compiled in) and the desktop's icon
#                                       (installed under the hicolor theme as "gravix");
#   app/resources/icons/gvx_icon.ico    the project files' icon of the program folder.
# The project's own work, under the project's licence.
# Run from the repository root: bash scripts/make_icon.sh
set -euo pipefail
out=app/resources/icons
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT

# The groove: a cubic curve sampled into short round-capped lines (ImageMagick closes a stroked
# polyline), ending under the bit's tip.
groove=$(awk 'BEGIN {
    split("40 200 90 120 130 230 176 160", p, " ");
    for (i = 0; i <= 32; i++) {
        t = i / 32; u = 1 - t;
        x = u*u*u*p[1] + 3*u*u*t*p[3] + 3*u*t*t*p[5] + t*t*t*p[7];
        y = u*u*u*p[2] + 3*u*u*t*p[4] + 3*u*t*t*p[6] + t*t*t*p[8];
        if (i) printf "line %.1f,%.1f %.1f,%.1f ", px, py, x, y; px = x; py = y } }')

convert -size 256x256 xc:none \
    -fill 'rgb(28,74,150)' -stroke 'rgb(16,44,96)' -strokewidth 6 -draw "roundrectangle 8,8 248,248 44,44" \
    -fill 'rgb(214,168,108)' -stroke 'rgb(140,96,44)' -strokewidth 4 -draw "roundrectangle 26,132 230,230 18,18" \
    -fill none -stroke 'rgb(110,70,30)' -strokewidth 16 -draw "stroke-linecap round $groove" \
    -stroke 'rgb(70,40,14)' -strokewidth 6 -draw "stroke-linecap round $groove" \
    -stroke 'rgb(60,66,78)' -strokewidth 4 -fill 'rgb(226,230,236)' \
    -draw "rectangle 156,22 196,92" -draw "polygon 152,92 200,92 176,156" \
    -fill 'rgb(150,156,166)' -draw "rectangle 148,20 204,34" \
    -stroke 'rgb(150,156,166)' -strokewidth 5 -draw "line 158,46 194,60" -draw "line 158,66 194,80" \
    -define png:exclude-chunk=date,time -depth 8 "PNG32:$big"

for size in 16 24 32 48 64 128 256; do
    convert "$big" -filter Lanczos -resize ${size}x${size} \
        -define png:exclude-chunk=date,time -depth 8 "PNG32:$out/gravix-$size.png"
done
convert "$out/gravix-16.png" "$out/gravix-32.png" "$out/gravix-48.png" "$out/gravix-256.png" "$out/gvx_icon.ico"
