#!/bin/sh
# Draws the application icon, a stylised headset, from simple shapes.
# Run from anywhere: ./make-icon.sh writes tarvelle.png beside itself.
set -eu
cd "$(dirname "$0")"
band='#34495e'
cup='#1e88e5'
convert -size 64x64 xc:none \
  -fill "$band" -draw "path 'M 6,32 A 26,26 0 0,1 58,32 L 52,32 A 20,20 0 0,0 12,32 Z'" \
  -draw 'roundrectangle 4,26 19,52 5,5' \
  -draw 'roundrectangle 45,26 60,52 5,5' \
  -fill "$cup" \
  -draw 'roundrectangle 8,30 15,48 3,3' \
  -draw 'roundrectangle 49,30 56,48 3,3' \
  -fill none -stroke "$band" -strokewidth 3 -draw "path 'M 12,52 Q 13,60 26,59'" \
  -stroke none -fill "$cup" -draw 'circle 29,59 32,59' \
  -depth 8 -strip PNG32:tarvelle.png
