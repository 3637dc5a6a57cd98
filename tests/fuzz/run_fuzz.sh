#!/usr/bin/env bash
# Builds the drive-path fuzz target with libFuzzer and runs it for a bounded time.
set -euo pipefail
source_dir=$1 build_dir=$2 seconds=${3:-30}
here="$source_dir/tests/fuzz"
mkdir -p "$build_dir/fuzz"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus" /tmp/pelmarok-fuzz-*' EXIT
cp "$here"/seeds/* "$corpus"/
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I "$source_dir/platform" "$here/drive_path_fuzz.cpp" \
    "$source_dir/platform/card_file_copy.cpp" "$source_dir/platform/card_temporaries.cpp" "$source_dir/platform/card_finder.cpp" \
    "$source_dir/platform/drive_path.cpp" "$source_dir/platform/system_error_text.cpp" "$source_dir/platform/stream_hash.cpp" \
    "$source_dir/platform/posix_io.cpp" "$source_dir/platform/transfer_error.cpp" \
    -o "$build_dir/fuzz/drive_path_fuzz"
"$build_dir/fuzz/drive_path_fuzz" -max_total_time="$seconds" -max_len=256 -print_final_stats=1 \
    -artifact_prefix="$build_dir/fuzz/" "$corpus" 2>&1 | tail -n 12
