#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
"$here/build/host/vexilo" params
