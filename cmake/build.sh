#!/usr/bin/env bash
# Configures and builds one of the project's build trees: native, asan, rtsan, tsan, fuzz or win.
set -eu
cd "$(dirname "$0")/.."
kind=$1; shift
dir=build/$kind
case "$kind" in
  native) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)   args=(-DCMAKE_BUILD_TYPE=Debug -DQV_BENCHMARKS=OFF
                "-DCMAKE_CXX_FLAGS=-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
                "-DCMAKE_C_FLAGS=-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined"
                "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
                "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined") ;;
  rtsan)  args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BENCHMARKS=OFF -DQV_RTSAN=ON
                -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22) ;;
  tsan)   args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BENCHMARKS=OFF -DQV_TSAN=ON
                -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22) ;;
  fuzz)   args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BENCHMARKS=OFF -DQV_FUZZ=ON
                -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22) ;;
  win)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake) ;;
  *) echo "unknown build: $kind (native, asan, rtsan, tsan, fuzz, win)" >&2; exit 2 ;;
esac
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
fi
cmake --build "$dir" "$@"
