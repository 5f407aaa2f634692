#!/usr/bin/env bash
# Configure and build into build/ (parallel). Extra arguments go to CMake's configure step.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$here" -B "$here/build" -G Ninja -DVEXILO_WERROR=ON "$@" >/dev/null
cmake --build "$here/build" --parallel "$(nproc)"
