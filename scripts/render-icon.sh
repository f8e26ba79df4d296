#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its SVG source. The program ships the PNGs, so it needs no
# SVG support at run time; run this after changing the SVG (rsvg-convert comes with librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../cardwright/ui/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "cardwright-$size.png" cardwright.svg
done
