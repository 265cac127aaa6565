#!/usr/bin/env bash
# Draws the menu entry's icon at the hicolor theme's sizes other than 32 (which is
# the window's own 16-colour icon, kalimo-update.png) from the same
# shapes as kalimo-update.svg (ImageMagick's own drawing: no SVG renderer is
# needed). Run from anywhere; writes kalimo-update-N.png beside this script.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for size in 16 22 24 48 64 128 256; do
  s="$(echo "scale=6; $size / 32" | bc)"
  p() { echo "scale=3; $1 * $s" | bc; }
  /usr/bin/convert -size "${size}x${size}" gradient:'#780000-#080000' -fill white \
    -draw "rectangle $(p 5),$(p 2) $(p 11),$(p 29)" \
    -draw "polygon $(p 11),$(p 11.5) $(p 20),$(p 2) $(p 26.5),$(p 2) $(p 14.5),$(p 14.5) $(p 11),$(p 14.5)" \
    -draw "polygon $(p 11),$(p 16.5) $(p 14.5),$(p 16.5) $(p 26.5),$(p 29) $(p 20),$(p 29) $(p 11),$(p 19.5)" \
    -strip "PNG24:$here/kalimo-update-$size.png"
done
