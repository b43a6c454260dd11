#!/usr/bin/env bash
# Runs every fuzz target for a fixed time on its seed corpus (written by
# cqx-fuzz-seeds from the build's program folder and the test fixtures)
# plus what earlier runs in the same build folder found.
# usage: fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET] [TARGET...]
# A crash, leak, overrun or hang leaves the input in BUILD_DIR/fuzz-run/
# crashes/<target>/ and makes the run fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...]}" && pwd)
secs=${2:-25}
shift $(( $# >= 2 ? 2 : 1 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(archive image jpeg font careers prefs players quickplay script shot model wav ogg avi gamestream)

work="$build/fuzz-run"
mkdir -p "$work"
seeds=$(mktemp -d "$work/seeds.XXXXXX")
trap 'rm -rf "$seeds"' EXIT
"$build/fuzz/cqx-fuzz-seeds" "$build/data" "$root/tests/fixtures" "$seeds"

failed=()
for t in "${targets[@]}"; do
    corpus="$work/corpus/$t"
    crashes="$work/crashes/$t"
    mkdir -p "$corpus" "$crashes" "$seeds/$t"
    echo "== fuzz_$t, ${secs} s"
    if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 LSAN_OPTIONS=suppressions="$root/fuzz/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/fuzz/fuzz_$t" -max_total_time="$secs" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$corpus" "$seeds/$t" > "$work/$t.log" 2>&1; then
        grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$work/$t.log" | tail -1 || true
    else
        failed+=("$t")
        tail -n 60 "$work/$t.log"
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz targets that failed: ${failed[*]} (inputs in $work/crashes/)"
    exit 1
fi
echo "every fuzz target ran clean"
