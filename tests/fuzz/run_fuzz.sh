#!/usr/bin/env bash
# Runs the drive-path fuzz target, built with clang and libFuzzer in the build's fuzz/ folder, for
# a bounded time: run_fuzz.sh FUZZ_TARGET SEEDS_DIR [SECONDS]. Its corpus and the card it makes
# stay in a folder of this run's own; an input that fails is kept beside the target.
set -euo pipefail
fuzz_target=$1 seeds=$2 seconds=${3:-30}
source "$(dirname "$0")/../support/script_helpers.sh"
[[ -x "$fuzz_target" ]] || fail "no fuzz target at $fuzz_target: build first"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/cards"
cp "$seeds"/* "$work/corpus"/
TMPDIR="$work/cards" "$fuzz_target" -max_total_time="$seconds" -max_len=256 -print_final_stats=1 \
    -artifact_prefix="$(dirname "$fuzz_target")/" "$work/corpus" 2>&1 | tail -n 12
