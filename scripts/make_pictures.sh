#!/usr/bin/env bash
# Draws the program's own pictures of the resource bundle with ImageMagick:
#   224.png  the picture behind the document windows (a V-bit over the groove it carved);
#   259.png  the picture near the foot of the start-up panel (a pocket's offset passes).
#   command33213.png, command33203.png  the Rough and Finish Machine buttons;
#   command32787.png, command32896.png  the Circle and Profile Toolpath buttons.
# They are the project's own work, under the project's licence.
# Run from the repository root: bash scripts/make_pictures.sh
set -euo pipefail
out=app/resources/bundle/bitmaps
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
# Drawn opaque, then made see-through as a whole, so that overlapping strokes do not add up.
ink='rgb(255,255,255)'
faint='rgb(190,196,204)'

# The groove: two cubic curves sampled into short round-capped lines (ImageMagick closes a
# stroked polyline).
groove=$(awk 'BEGIN {
    split("30 120 80 60 120 170 160 112 200 54 250 70 290 118", p, " ");
    for (s = 0; s < 2; s++) for (i = (s ? 1 : 0); i <= 24; i++) {
        t = i / 24; u = 1 - t; b = 6 * s;
        x = u*u*u*p[b+1] + 3*u*u*t*p[b+3] + 3*u*t*t*p[b+5] + t*t*t*p[b+7];
        y = u*u*u*p[b+2] + 3*u*u*t*p[b+4] + 3*u*t*t*p[b+6] + t*t*t*p[b+8];
        if (i || s) printf "line %.1f,%.1f %.1f,%.1f ", px, py, x, y; px = x; py = y } }')

# A groove winding under a V-bit, the product name below.
convert -size 320x200 xc:none \
    -fill none -stroke "$faint" -strokewidth 14 -draw "stroke-linecap round $groove" \
    -stroke "$ink" -strokewidth 3 -draw "stroke-linecap round $groove" \
    -stroke none -fill "$ink" -draw "rectangle 150,10 170,62" \
    -draw "polygon 146,62 174,62 160,104" \
    -fill "$faint" -draw "rectangle 144,8 176,16" \
    -fill "$ink" -font "$font" -pointsize 26 -gravity south -annotate +0+12 'Gravix Pro' \
    -channel A -evaluate multiply 0.45 +channel -depth 8 "PNG32:$out/224.png"

# Three offset passes of a rounded pocket, fading outwards.
convert -size 240x60 xc:none -fill none \
    -stroke 'rgba(255,255,255,0.55)' -strokewidth 2 -draw "roundrectangle 84,22 156,38 8,8" \
    -stroke 'rgba(255,255,255,0.40)' -draw "roundrectangle 60,14 180,46 16,16" \
    -stroke 'rgba(255,255,255,0.25)' -draw "roundrectangle 36,6 204,54 24,24" \
    -depth 8 "PNG32:$out/259.png"

# Command buttons (32 x 32, compiled into the program as :/bitmaps/command<id>.png).
icons=app/resources/bitmaps
steel='rgb(150,156,166)'
relief='rgb(196,150,92)'
edge='rgb(120,84,40)'
# 33213 Rough Machine: an end mill over a relief cut in terraces.
convert -size 32x32 xc:none \
    -fill "$relief" -stroke "$edge" -strokewidth 1 \
    -draw "polygon 1,31 1,24 7,24 7,19 13,19 13,14 19,14 19,19 25,19 25,24 31,24 31,31" \
    -fill "$steel" -stroke 'rgb(70,76,86)' -draw "rectangle 13,1 19,11" \
    -draw "line 13,4 19,7" -draw "line 13,8 19,11" \
    -define png:exclude-chunk=date,time -depth 8 "PNG32:$icons/command33213.png"
# 33203 Finish Machine: a ball nose over a smooth dome.
convert -size 32x32 xc:none \
    -fill "$relief" -stroke "$edge" -strokewidth 1 \
    -draw "path 'M 1,31 L 1,26 C 8,26 10,15 16,15 C 22,15 24,26 31,26 L 31,31 Z'" \
    -fill "$steel" -stroke 'rgb(70,76,86)' -draw "path 'M 13,1 L 19,1 L 19,9 A 3,3 0 0 1 13,9 Z'" \
    -define png:exclude-chunk=date,time -depth 8 "PNG32:$icons/command33203.png"

# 32787 Circle: a circle with its centre marked.
convert -size 32x32 xc:none \
    -fill none -stroke 'rgb(30,60,160)' -strokewidth 2 -draw "circle 16,16 16,3" \
    -stroke "$edge" -strokewidth 1 -draw "line 13,16 19,16" -draw "line 16,13 16,19" \
    -define png:exclude-chunk=date,time -depth 8 "PNG32:$icons/command32787.png"
# 32896 Profile Toolpath: an end mill going round the outside of a part.
convert -size 32x32 xc:none \
    -fill "$relief" -stroke "$edge" -strokewidth 1 -draw "rectangle 4,12 22,28" \
    -fill none -stroke 'rgb(30,60,160)' -strokewidth 1 -draw "roundrectangle 1,9 25,31 3,3" \
    -fill "$steel" -stroke 'rgb(70,76,86)' -draw "rectangle 23,1 29,13" \
    -draw "line 23,4 29,7" -draw "line 23,8 29,11" \
    -define png:exclude-chunk=date,time -depth 8 "PNG32:$icons/command32896.png"
