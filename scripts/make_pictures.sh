#!/usr/bin/env bash
# Draws the program's own pictures of the resource bundle with ImageMagick:
#   224.png  the picture behind the document windows (a V-bit over the groove it carved);
#   259.png  the picture near the foot of the start-up panel (a pocket's offset passes).
#   command33213.png, command33203.png  the Rough and Finish Machine buttons;
#   command32787.png, command32896.png  the Circle and Profile Toolpath buttons;
#   command<id>.png  every other button of the drawing and toolpath toolboxes, and the picture of
#                    the start-up panel's recent files (57616).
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
    -channel A -evaluate multiply 0.45 +channel -define png:exclude-chunk=date,time -depth 8 "PNG32:$out/224.png"

# Three offset passes of a rounded pocket, fading outwards.
convert -size 240x60 xc:none -fill none \
    -stroke 'rgba(255,255,255,0.55)' -strokewidth 2 -draw "roundrectangle 84,22 156,38 8,8" \
    -stroke 'rgba(255,255,255,0.40)' -draw "roundrectangle 60,14 180,46 16,16" \
    -stroke 'rgba(255,255,255,0.25)' -draw "roundrectangle 36,6 204,54 24,24" \
    -define png:exclude-chunk=date,time -depth 8 "PNG32:$out/259.png"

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

# The other toolbox buttons, in one style: dark-blue line drawings on see-through 32 x 32, pale
# blue where a shape is filled, brown for what the command adds, the material as in the above.
blue='rgb(30,60,160)'
pale='rgb(200,212,245)'
grey='rgb(130,140,160)'
red='rgb(190,40,40)'
# pic ID DRAW-OPTIONS...: strokes blue, 2 wide, no fill, unless the options say otherwise.
pic() {
    local id=$1
    shift
    convert -size 32x32 xc:none -fill none -stroke "$blue" -strokewidth 2 "$@" \
        -define png:exclude-chunk=date,time -depth 8 "PNG32:$icons/command$id.png"
}
# arrow X1 Y1 X2 Y2 [COLOUR]: MVG of a shaft from (X1,Y1) and a filled head whose tip is (X2,Y2).
arrow() {
    awk -v a="$1" -v b="$2" -v c="$3" -v d="$4" -v col="${5:-$blue}" 'BEGIN {
        dx = c - a; dy = d - b; l = sqrt(dx * dx + dy * dy); ux = dx / l; uy = dy / l;
        bx = c - 6 * ux; by = d - 6 * uy;
        printf "stroke %s line %g,%g %g,%g fill %s stroke-width 1 polygon %g,%g %g,%g %g,%g",
            col, a, b, bx + ux, by + uy, col, c, d, bx - 4 * uy, by + 4 * ux, bx + 4 * uy, by - 4 * ux }'
}
# star CX CY OUTER INNER POINTS: the corners of a star, the first point straight up.
star() {
    awk -v cx="$1" -v cy="$2" -v r="$3" -v ri="$4" -v n="$5" 'BEGIN {
        for (i = 0; i < 2 * n; i++) { a = 3.14159265 * (i / n - 0.5); q = i % 2 ? ri : r;
            printf "%.1f,%.1f ", cx + q * cos(a), cy + q * sin(a) } }'
}
glass="circle 13,13 13,5 stroke-width 4 line 19,19 28,28"
page="polygon 6,2 19,2 26,9 26,30 6,30 line 19,2 19,9 line 19,9 26,9"
plate="stroke $edge fill $relief stroke-width 1 rectangle 1,6 30,30"
wave="path 'M 5,22 C 9,10 13,10 16,16 C 19,22 23,22 27,10'"
tab="polygon 2,30 2,7 5,3 13,3 16,7 30,7 30,30"

# File operations.
pic 57600 -draw "$page"
pic 57601 -draw "polygon 2,27 2,6 10,6 13,9 25,9 25,13" -fill "$pale" -draw "polygon 2,27 7,14 30,14 25,27"
# 57616 a recently opened job (the start-up panel's recent files): a page with a clock.
pic 57616 -draw "polygon 3,2 15,2 21,8 21,26 3,26 line 15,2 15,8 line 15,8 21,8" \
    -fill "$pale" -stroke "$edge" -draw "circle 22,22 22,14" -strokewidth 1.5 -draw "line 22,22 22,17 line 22,22 25,24"
pic 57603 -draw "roundrectangle 3,3 29,29 2,2" -fill "$pale" -draw "rectangle 9,3 22,11" \
    -fill none -draw "rectangle 8,18 24,29"
pic 32849 -draw "path 'M 3,14 C 6,2 12,14 16,4'" -stroke "$edge" -draw "rectangle 2,13 4,15 rectangle 15,3 17,5" \
    -draw "$(arrow 22 4 22 22)" -draw "path 'M 4,20 L 4,29 L 29,29 L 29,20'"
pic 33125 -fill "$pale" -draw "rectangle 2,2 17,14" -fill none -draw "polygon 4,13 9,7 12,10 14,8 16,13" \
    -draw "$(arrow 23 4 23 22)" -draw "path 'M 4,20 L 4,29 L 29,29 L 29,20'"
pic 32937 -fill "$pale" -draw "rectangle 8,11 29,29" -strokewidth 1 -draw "$(arrow 18 5 29 5) $(arrow 18 5 8 5)" \
    -draw "$(arrow 3 20 3 29) $(arrow 3 20 3 11)"
pic 57635 -draw "circle 9,25 9,21 circle 23,25 23,21 line 11,21 22,3 line 21,21 10,3"
pic 57634 -draw "rectangle 3,3 18,22" -fill "$pale" -draw "rectangle 12,10 28,29"
pic 57637 -fill "$pale" -draw "rectangle 5,6 27,30" -fill "$blue" -draw "rectangle 11,3 21,8" \
    -fill none -strokewidth 1 -draw "line 9,14 23,14 line 9,19 23,19 line 9,24 19,24"
pic 57643 -draw "path 'M 25,27 C 25,13 19,10 10,10'" -draw "$(arrow 10 10 3 10)"
pic 57644 -draw "path 'M 7,27 C 7,13 13,10 22,10'" -draw "$(arrow 22 10 29 10)"

# 2D view control.
pic 32795 -draw "$(arrow 16 16 16 2) $(arrow 16 16 16 30) $(arrow 16 16 2 16) $(arrow 16 16 30 16)"
pic 32798 -strokewidth 1 -draw "stroke-dasharray 3 2 rectangle 2,2 26,26" -strokewidth 2 -draw "$glass"
pic 32800 -draw "path 'M 2,9 L 2,2 L 9,2' path 'M 23,2 L 30,2 L 30,9' path 'M 2,23 L 2,30 L 9,30'" \
    -draw "circle 14,14 14,8 stroke-width 3 line 18,18 26,26"
pic 32958 -fill "$pale" -draw "circle 13,13 13,5" -fill "$blue" -stroke none -draw "rectangle 10,10 16,16" \
    -fill none -stroke "$blue" -strokewidth 4 -draw "line 19,19 28,28"
pic 57652 -draw "rectangle 2,4 14,28 rectangle 18,4 30,28" -fill "$blue" -draw "rectangle 2,4 14,8 rectangle 18,4 30,8"
pic 57651 -draw "rectangle 2,2 30,14 rectangle 2,18 30,30" -fill "$blue" -draw "rectangle 2,2 30,5 rectangle 2,18 30,21"
pic 32915 -fill "$pale" -draw "$tab" -fill none -draw "$wave"

# Create vectors (32787 above).
pic 32829 -draw "ellipse 16,16 14,9 0,360" -stroke "$edge" -strokewidth 1 -draw "line 13,16 19,16 line 16,13 16,19"
pic 32827 -draw "rectangle 3,7 29,25"
pic 32826 -draw "path 'M 3,27 C 3,8 14,4 16,16 C 18,28 29,24 29,5'" -stroke "$edge" -strokewidth 1 \
    -fill "$pale" -draw "rectangle 1,25 5,29 rectangle 14,14 18,18 rectangle 27,3 31,7"
pic 32848 -draw "path 'M 3,27 L 9,6 L 20,22 L 29,5'" -stroke "$edge" -strokewidth 1 -fill "$pale" \
    -draw "rectangle 1,25 5,29 rectangle 7,4 11,8 rectangle 18,20 22,24 rectangle 27,3 31,7"
pic 32828 -draw "polygon $(awk 'BEGIN { for (i = 0; i < 6; i++) { a = 3.14159265 * i / 3;
    printf "%.1f,%.1f ", 16 + 14 * cos(a), 16 + 14 * sin(a) } }')"
pic 33155 -draw "polygon $(star 16 17 15 6 5)"
pic 32831 -fill "$blue" -stroke none -font "$font" -pointsize 30 -gravity center -annotate +0+1 T
pic 33055 -strokewidth 1 -draw "stroke-dasharray 3 2 rectangle 1,4 30,27" -fill "$blue" -stroke none \
    -font "$font" -pointsize 19 -gravity center -annotate +0+0 Ab
pic 33058 -fill "$blue" -stroke none -font "$font" -pointsize 28 -gravity west -annotate +1+1 T \
    -stroke "$edge" -strokewidth 2 -draw "line 25,5 25,27 line 22,4 28,4 line 22,28 28,28"
pic 33077 -strokewidth 1 -font "$font" -pointsize 32 -gravity center -annotate +0+1 S \
    -stroke "$edge" -fill "$pale" -draw "rectangle 4,8 7,11 rectangle 23,21 26,24 rectangle 14,14 17,17"
pic 33134 -draw "path 'M 2,29 Q 16,10 30,29'" -fill "$blue" -stroke none -font "$font" -pointsize 11 \
    -annotate -40x-40+3+18 A -annotate 0x0+12+12 B -annotate 40x40+21+9 C
pic 33130 -fill "$pale" -draw "roundrectangle 1,5 30,27 5,5" -fill none -strokewidth 1 \
    -draw "roundrectangle 4,8 27,24 3,3" -strokewidth 2 -draw "line 9,13 22,13 line 11,19 20,19"
pic 33126 -stroke none -fill "$grey" \
    -draw "rectangle 3,22 8,27 rectangle 8,17 13,22 rectangle 13,12 18,17 rectangle 18,7 23,12 rectangle 23,3 28,7" \
    -fill none -stroke "$blue" -draw "path 'M 2,29 C 12,26 22,16 29,3'"

# Edit objects.
pic 32923 -fill "$pale" -draw "polygon 8,3 8,26 13,21 17,29 21,27 17,19 24,19"
pic 32924 -draw "path 'M 3,27 C 6,12 14,8 26,8'" -strokewidth 1 -draw "line 14,8 29,8" \
    -fill "$blue" -draw "circle 14,8 14,6 circle 29,8 29,6" -stroke "$edge" -fill "$pale" -draw "rectangle 23,5 28,10 rectangle 1,25 6,30"
pic 33142 -strokewidth 1 -draw "stroke-dasharray 3 2 rectangle 5,5 27,27" -fill "$blue" -stroke none \
    -draw "rectangle 3,3 7,7 rectangle 14,3 18,7 rectangle 25,3 29,7 rectangle 3,14 7,18 rectangle 25,14 29,18
           rectangle 3,25 7,29 rectangle 14,25 18,29 rectangle 25,25 29,29"
pic 33078 -strokewidth 1 -draw "stroke-dasharray 3 2 rectangle 2,2 30,30" -strokewidth 2 -fill "$pale" \
    -draw "circle 11,11 11,5 rectangle 15,15 26,26"
pic 33370 -strokewidth 1 -draw "stroke-dasharray 3 2 rectangle 1,1 17,17 rectangle 14,14 31,31" -strokewidth 2 \
    -fill "$pale" -draw "circle 9,9 9,4 rectangle 18,18 27,27"
pic 33127 -fill "$pale" -draw "rectangle 1,10 30,22" -strokewidth 1 \
    -draw "line 5,10 5,17 line 10,10 10,14 line 15,10 15,17 line 20,10 20,14 line 25,10 25,17"
pic 33265 -fill "$pale" -draw "path 'M 4,5 Q 16,12 28,3 Q 23,16 29,29 Q 16,22 3,28 Q 9,16 4,5 Z'" \
    -fill "$blue" -stroke none -draw "rectangle 2,3 6,7 rectangle 26,1 30,5 rectangle 27,27 31,31 rectangle 1,26 5,30"
pic 32925 -strokewidth 1 -draw "stroke-dasharray 3 2 rectangle 2,18 13,29" -strokewidth 2 -fill "$pale" \
    -draw "rectangle 18,3 29,14" -fill none -draw "$(arrow 9 21 20 11 "$edge")"
pic 32926 -strokewidth 1 -draw "stroke-dasharray 3 2 rectangle 2,2 29,29" -strokewidth 2 -fill "$pale" \
    -draw "rectangle 2,18 13,29" -fill none -draw "$(arrow 9 22 27 4 "$edge")"
pic 32927 -fill "$pale" -draw "rectangle 11,11 21,21" -fill none -draw "path 'M 16,3 A 13,13 0 1 1 3,16'" \
    -fill "$blue" -strokewidth 1 -draw "polygon 3,10 -1,18 7,18"
pic 32928 -strokewidth 1 -draw "stroke-dasharray 3 2 line 16,1 16,31" -strokewidth 2 -fill "$pale" \
    -draw "polygon 3,26 13,26 13,6" -fill none -stroke "$edge" -draw "polygon 29,26 19,26 19,6"
pic 33133 -fill "$pale" -draw "rectangle 3,3 10,10 rectangle 13,3 20,10 rectangle 23,3 30,10
    rectangle 3,13 10,20 rectangle 13,13 20,20 rectangle 23,13 30,20 rectangle 3,23 10,30 rectangle 13,23 20,30 rectangle 23,23 30,30"
pic 33144 -draw "path 'M 2,28 C 8,2 24,2 30,28'" -stroke "$edge" -fill "$pale" \
    -draw "circle 4,22 4,19 circle 10,11 10,8 circle 16,8 16,5 circle 22,11 22,8 circle 28,22 28,19"
pic 33172 -strokewidth 1 -draw "rectangle 1,1 30,30" -strokewidth 2 -fill "$pale" \
    -draw "circle 9,9 9,3 polygon 17,3 29,3 17,15 rectangle 4,18 14,28 polygon 18,28 29,28 29,17"
pic 32867 -fill "$pale" -draw "rectangle 10,10 22,22" -fill none -stroke "$edge" -draw "roundrectangle 3,3 29,29 7,7"
# Two circles meet at (17,7.3) and (17,24.7): their union, one minus the other, their overlap.
pair="stroke-dasharray 3 2 circle 12,16 12,6 circle 22,16 22,6"
pic 32861 -fill "$pale" -draw "path 'M 17,7.3 A 10,10 0 1 0 17,24.7 A 10,10 0 1 0 17,7.3 Z'"
pic 32862 -strokewidth 1 -stroke "$grey" -draw "$pair" -strokewidth 2 -stroke "$blue" -fill "$pale" \
    -draw "path 'M 17,7.3 A 10,10 0 1 0 17,24.7 A 10,10 0 0 1 17,7.3 Z'"
pic 32863 -strokewidth 1 -stroke "$grey" -draw "$pair" -strokewidth 2 -stroke "$blue" -fill "$pale" \
    -draw "path 'M 17,7.3 A 10,10 0 0 0 17,24.7 A 10,10 0 0 0 17,7.3 Z'"
pic 33161 -strokewidth 1 -stroke "$grey" -draw "stroke-dasharray 3 2 path 'M 4,14 L 4,4 L 14,4'" \
    -strokewidth 2 -stroke "$blue" -draw "path 'M 4,29 L 4,14 A 10,10 0 0 1 14,4 L 29,4'"
pic 33221 -strokewidth 1 -stroke "$grey" -draw "path 'M 2,26 L 6,16 L 9,20 L 13,9 L 17,13 L 21,6 L 25,12 L 30,4'" \
    -strokewidth 2 -stroke "$blue" -draw "path 'M 2,26 C 8,10 18,4 30,4'"
pic 33252 -draw "line 2,16 30,16 line 16,2 16,16" -strokewidth 1 -stroke "$grey" -draw "stroke-dasharray 3 2 line 16,16 16,30" \
    -stroke "$red" -strokewidth 2 -draw "line 20,20 26,26 line 26,20 20,26"
pic 32994 -draw "path 'M 2,26 Q 7,6 16,14 Q 25,22 30,4'" -stroke "$edge" -fill "$pale" -draw "rectangle 14,12 18,16"
pic 33091 -draw "path 'M 3,29 L 8,10' path 'M 24,10 L 29,29'" -stroke "$edge" -draw "line 8,10 24,10"
pic 33092 -draw "path 'M 3,29 L 8,14' path 'M 24,14 L 29,29'" -stroke "$edge" -draw "path 'M 8,14 C 10,2 22,2 24,14'"
pic 33093 -strokewidth 1 -stroke "$grey" -draw "stroke-dasharray 3 2 line 8,12 16,5 line 24,12 16,5" -strokewidth 2 \
    -stroke "$blue" -draw "path 'M 3,29 L 8,12' path 'M 24,12 L 29,29'" -stroke "$edge" -fill "$pale" -draw "rectangle 14,3 18,7"

# Align objects: within the material (a sheet), and the selection against itself.
sheet="stroke-width 1 rectangle 1,1 30,30"
pic 32948 -draw "$sheet" -strokewidth 1 -draw "stroke-dasharray 2 2 line 16,3 16,29 line 3,16 29,16" \
    -strokewidth 2 -fill "$pale" -draw "rectangle 10,10 22,22"
pic 33101 -draw "$sheet" -strokewidth 1 -draw "stroke-dasharray 2 2 line 16,3 16,29" -strokewidth 2 -fill "$pale" \
    -draw "rectangle 10,4 22,14"
pic 33102 -draw "$sheet" -strokewidth 1 -draw "stroke-dasharray 2 2 line 3,16 29,16" -strokewidth 2 -fill "$pale" \
    -draw "rectangle 4,10 14,22"
pic 32949 -strokewidth 1 -draw "stroke-dasharray 2 2 line 16,1 16,31 line 1,16 31,16" -strokewidth 2 -fill "$pale" \
    -draw "rectangle 5,5 27,27 circle 16,16 16,10"
pic 32953 -strokewidth 1 -draw "stroke-dasharray 2 2 line 16,1 16,31" -strokewidth 2 -fill "$pale" \
    -draw "rectangle 9,5 23,13 rectangle 4,19 28,27"
pic 32954 -strokewidth 1 -draw "stroke-dasharray 2 2 line 1,16 31,16" -strokewidth 2 -fill "$pale" \
    -draw "rectangle 5,9 13,23 rectangle 19,4 27,28"
pic 32950 -draw "line 3,1 3,31" -fill "$pale" -draw "rectangle 3,5 18,13 rectangle 3,19 28,27"
pic 32945 -draw "line 29,1 29,31" -fill "$pale" -draw "rectangle 14,5 29,13 rectangle 4,19 29,27"
pic 32946 -draw "line 1,3 31,3" -fill "$pale" -draw "rectangle 5,3 13,18 rectangle 19,3 27,28"
pic 32947 -draw "line 1,29 31,29" -fill "$pale" -draw "rectangle 5,14 13,29 rectangle 19,4 27,29"

# Toolpath operations (32896, 33213 and 33203 above): the material, the cutter in steel, the path in blue.
cutter="fill $steel stroke rgb(70,76,86) stroke-width 1 rectangle 13,1 19,10 line 13,3 19,6 line 13,7 19,10"
pic 32904 -stroke "$edge" -strokewidth 1 -fill "$relief" -draw "polygon 2,12 9,5 30,5 23,12" \
    -draw "rectangle 2,12 23,29 polygon 23,12 30,5 30,22 23,29" -stroke "$blue" -draw "line 2,31 23,31 line 1,12 1,29"
pic 33029 -draw "$plate" -draw "roundrectangle 4,9 27,27 4,4 roundrectangle 9,14 22,22 2,2 line 13,18 18,18"
pic 33067 -draw "$plate" -stroke "$blue" -fill "rgb(90,60,30)" -draw "circle 8,13 8,10 circle 23,13 23,10 circle 8,24 8,21 circle 23,24 23,21 circle 16,18 16,15"
pic 33137 -draw "$plate" -draw "path 'M 7,28 L 15,12 L 23,28 M 10,22 L 20,22'" \
    -fill "$steel" -stroke 'rgb(70,76,86)' -strokewidth 1 -draw "rectangle 13,0 17,6 polygon 13,6 17,6 15,11"
pic 32894 -stroke "$edge" -strokewidth 1 -fill "$relief" -draw "polygon 1,31 1,20 9,20 16,30 23,20 31,20 31,31" \
    -stroke "$blue" -strokewidth 2 -draw "path 'M 9,20 L 16,30 L 23,20'" \
    -fill "$steel" -stroke 'rgb(70,76,86)' -strokewidth 1 -draw "rectangle 13,1 19,9 polygon 12,9 20,9 16,16"
pic 33243 -draw "$plate" -stroke none -fill "$blue" -draw "ellipse 8,18 2,10 0,360 ellipse 16,18 2,10 0,360 ellipse 24,18 2,10 0,360"
pic 33059 -draw "$plate" -draw "line 4,10 8,12 line 12,9 16,11 line 21,10 25,12 line 7,17 11,19 line 16,16 20,18
    line 24,17 28,19 line 4,24 8,26 line 12,23 16,25 line 20,24 24,26"
pic 33241 -stroke "$edge" -strokewidth 1 -fill "$relief" -draw "polygon 1,31 1,12 18,12 30,24 30,31" \
    -stroke "$blue" -strokewidth 2 -draw "line 18,12 30,24" -draw "$(arrow 16 4 23 11)"
pic 33239 -draw "$plate" -fill "rgb(90,60,30)" -stroke none -draw "polygon 16,17 25,23 16,29 7,23" \
    -fill "$pale" -stroke "$blue" -draw "polygon 16,1 23,5 16,9 9,5" -draw "$(arrow 16 9 16 16)"
pic 32900 -strokewidth 1 -stroke "$grey" -draw "$wave" -strokewidth 1 -stroke "$blue" -fill "$relief" \
    -draw "polygon 22,2 30,10 13,27 5,27 5,19" -fill "$blue" -draw "polygon 5,22 10,27 5,27" -draw "line 18,6 26,14"
pic 33064 -draw "rectangle 2,2 18,20" -fill "$relief" -stroke "$edge" -strokewidth 1 -draw "rectangle 11,10 29,29" \
    -fill none -stroke "$blue" -strokewidth 2 -draw "roundrectangle 14,13 26,26 3,3"
pic 32898 -draw "$wave" -stroke "$red" -strokewidth 3 -draw "line 8,6 24,26 line 24,6 8,26"
pic 33129 -draw "path 'M 26,12 A 11,11 0 0 0 6,12' path 'M 6,20 A 11,11 0 0 0 26,20'" -fill "$blue" -strokewidth 1 \
    -draw "polygon 2,8 10,8 6,15 polygon 30,24 22,24 26,17"
pic 33031 -strokewidth 1 -fill "$steel" -stroke 'rgb(70,76,86)' \
    -draw "rectangle 3,4 8,24 rectangle 13,10 18,20 polygon 13,20 18,20 15.5,25 path 'M 23,6 L 28,6 L 28,22 A 2.5,2.5 0 0 1 23,22 Z'" \
    -stroke "$blue" -strokewidth 2 -draw "line 1,28 31,28"
tpage="stroke-width 2 polygon 3,2 15,2 21,8 21,27 3,27 stroke-width 1 roundrectangle 7,11 17,23 2,2"
pic 33361 -draw "$tpage" -fill "$pale" -draw "polygon 18,31 18,20 23,20 25,22 31,22 31,31" -fill none -draw "$(arrow 27 30 27 14)"
pic 33359 -draw "$tpage" -fill "$pale" -draw "rectangle 17,17 31,31" -fill "$blue" -stroke none -draw "rectangle 20,17 28,22"
pic 33360 -draw "stroke-width 1 rectangle 1,1 16,24" -fill white -draw "$tpage" -fill "$pale" \
    -draw "rectangle 17,17 31,31" -fill "$blue" -stroke none -draw "rectangle 20,17 28,22"
pic 33354 -stroke "$edge" -strokewidth 1 -fill "$relief" -draw "rectangle 1,1 14,14 rectangle 17,1 30,14 rectangle 1,17 14,30 rectangle 17,17 30,30" \
    -stroke "$red" -draw "stroke-dasharray 3 2 line 15.5,0 15.5,31 line 0,15.5 31,15.5"
pic 32913 -draw "$plate" -fill "$blue" -stroke none -draw "polygon 11,10 11,26 24,18"
pic 32957 -fill "$pale" -draw "circle 16,16 16,2" -draw "line 16,16 16,7 line 16,16 23,20" -fill "$blue" -draw "circle 16,16 16,15"
pic 32902 -draw "roundrectangle 3,3 29,29 2,2" -fill "$pale" -draw "rectangle 9,3 22,11" \
    -fill none -draw "rectangle 6,16 26,29" -strokewidth 1 -draw "path 'M 9,26 L 9,20 L 23,20 L 23,26 L 13,26 L 13,23 L 19,23'"
pic 32974 -fill "$pale" -draw "$tab" -fill none -draw "circle 11,18 11,12 rectangle 17,14 27,25"
