#!/bin/sh
# Renders the PNG sizes of the icons from their SVG drawings (librsvg2-bin); run after editing
# an SVG and commit the PNGs with it.
set -e
cd "$(dirname "$0")"
for name in tarvik brisel; do
  for size in 48 128 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$name.svg" -o "${size}x${size}/$name.png"
  done
done
