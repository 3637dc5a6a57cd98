#!/usr/bin/env bash
# Builds the drive-path fuzz target with clang and libFuzzer (PELMAROK_FUZZ) in a build folder of
# its own, and runs it for a bounded time: run_fuzz.sh SOURCE_DIR BUILD_DIR [SECONDS]
set -euo pipefail
source_dir=$1 build_dir=$2 seconds=${3:-30}
fuzz_build="$build_dir/fuzz"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus" /tmp/pelmarok-fuzz-*' EXIT
cp "$source_dir"/tests/fuzz/seeds/* "$corpus"/
cmake -S "$source_dir" -B "$fuzz_build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELMAROK_GUI=OFF -DPELMAROK_FUZZ=ON >/dev/null
cmake --build "$fuzz_build" --target drive_path_fuzz --parallel "$(nproc)" >/dev/null
"$fuzz_build/tests/fuzz/drive_path_fuzz" -max_total_time="$seconds" -max_len=256 \
    -print_final_stats=1 -artifact_prefix="$fuzz_build/" "$corpus" 2>&1 | tail -n 12
