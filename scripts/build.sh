#!/usr/bin/env bash
# Configures and builds into ./build (or $LV_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${LV_BUILD_DIR:-build}
# Ninja: a build with nothing to do takes seconds, where CMake's Makefiles
# took half a minute on a quiet machine to check every target again. A
# folder configured before keeps the generator it has.
generator=()
[ -f "$BUILD_DIR/CMakeCache.txt" ] || generator=(-G Ninja)
# shellcheck disable=SC2086 # LV_CMAKE_ARGS holds several arguments
cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=${LV_BUILD_TYPE:-RelWithDebInfo} ${LV_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
