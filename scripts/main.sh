#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the effect applied to a clip.
# Usage: bash scripts/main.sh [CLIP [OUTPUT]] (default: a clip with faces from opencv-doc).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
clip="${1:-/usr/share/doc/opencv-doc/examples/data/Megamind.avi}"
out="${2:-$here/build/vexilo-output.mp4}"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
"$here/build/host/vexilo" apply "$clip" -o "$out" --project "${out%.*}.vexilo"
echo "The output is $out; its analysis and settings are in ${out%.*}.vexilo"
