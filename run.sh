#!/usr/bin/env bash
# bash run.sh play  - install what is missing, build, and play the sample game
# bash run.sh test  - install what is missing, build with sanitizers, and run all tests
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-play}
bash setup.sh
jobs=$(nproc)

# Ninja builds the tree in about two thirds of the CPU time make needs. A folder configured
# earlier with another generator is configured afresh.
configure() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -G Ninja -S . -B "$dir" "$@"
}
case "$mode" in
  play)
    configure build -DCMAKE_BUILD_TYPE=Release -DZAVREN_TESTS=OFF
    cmake --build build -j"$jobs"
    exec ./build/game/ZavrenApp
    ;;
  test)
    # The player's build compiles each source alone, where the test build's batches can hide a
    # missing include: check every source changed since it last compiled alone, with the player's flags.
    configure build -DCMAKE_BUILD_TYPE=Release -DZAVREN_TESTS=OFF
    python3 tools/CompileAlone/compile_alone.py build -j"$jobs"
    configure build-test -DCMAKE_BUILD_TYPE=Debug -DZAVREN_SANITIZE=ON -DZAVREN_WERROR=ON
    cmake --build build-test -j"$jobs"
    cd build-test
    ctest --output-on-failure -j"$jobs"
    ;;
  *)
    echo "usage: bash run.sh play|test" >&2
    exit 2
    ;;
esac
