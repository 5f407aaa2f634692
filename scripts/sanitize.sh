#!/usr/bin/env bash
# The tests under the sanitizers, assertions on, each job in its own build folder:
#   asan  every test under AddressSanitizer (LeakSanitizer on) and UndefinedBehaviorSanitizer;
#   tsan  the tests that render or analyse on several threads under ThreadSanitizer, built with
#         clang against a oneTBB built with the sanitizer (scripts/tsan-tbb.sh).
# Any report fails the run. Arguments pick the jobs (default: asan tsan).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs=("$@")
((${#jobs[@]})) || jobs=(asan tsan)

# Test names (ctest -R) of the threaded render and analysis paths, one or more per subsystem:
# the tiled render and its filters, the Metal stand-in's queues, the analysis driver and its
# detectors and trackers, and the reference host's frame pipeline.
tsan_tests='^(RecipeEngine\.(Concurrent|Stitched)|Render\.|PassOrder\.|MetalDeviceCacheTest\.|MTLCommandBuffer\.|MTLComputeCommandEncoder\.|FaceReshapingTest\.|VisionRequests\.|LandmarksAhead\.|VisionModels\.OlderRevisionsUseTheHogDetector|DetectorTest\.|AnalysisDriver\.|AnalysisGate\.|FrameTiles\.|FaceEndToEnd\.Mosaic)'

configure() {
  local dir="$1"
  shift
  cmake -S "$here" -B "$here/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXILO_WERROR=ON \
    -DVEXILO_BENCHMARKS=OFF "$@" >/dev/null
  cmake --build "$here/$dir" --parallel "$(nproc)"
}

for job in "${jobs[@]}"; do
  case "$job" in
  asan)
    flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    configure build-asan -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags"
    (cd "$here/build-asan" &&
      ASAN_OPTIONS="detect_leaks=1:strict_init_order=1" \
      LSAN_OPTIONS="suppressions=$here/scripts/sanitizers/leaks.supp:print_suppressions=0" \
      UBSAN_OPTIONS="print_stacktrace=1" \
      ctest --output-on-failure --parallel "$(nproc)" --timeout 900)
    ;;
  tsan)
    bash "$here/scripts/tsan-tbb.sh" "$here/build-tsan/tbb"
    flags="-fsanitize=thread"
    # Programs that the build itself runs (the preview drawer) run under the sanitizer too.
    TSAN_OPTIONS="suppressions=$here/scripts/sanitizers/threads.supp" LD_LIBRARY_PATH="$here/build-tsan/tbb/lib" \
      configure build-tsan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_FLAGS="$flags" \
      -DCMAKE_CXX_FLAGS="$flags" -DTBB_DIR="$here/build-tsan/tbb/lib/cmake/TBB" -DVEXILO_VECTOR_CLONES=OFF
    (cd "$here/build-tsan" &&
      LD_LIBRARY_PATH="$here/build-tsan/tbb/lib" \
      TSAN_OPTIONS="suppressions=$here/scripts/sanitizers/threads.supp:second_deadlock_stack=1" \
      ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -R "$tsan_tests")
    ;;
  *) echo "sanitize: unknown job $job" >&2; exit 2 ;;
  esac
done
