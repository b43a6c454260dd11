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
if [ ${#targets[@]} -eq 0 ]; then
    # Every target the build made.
    for f in "$build"/fuzz/fuzz_*; do
        [ -f "$f" ] && [ -x "$f" ] && targets+=("${f##*/fuzz_}")
    done
    [ ${#targets[@]} -gt 0 ] || { echo "no fuzz target in $build/fuzz" >&2; exit 1; }
fi
# Targets run side by side, one a core (libFuzzer runs one thread):
# CQX_FUZZ_JOBS, else the cores this process may use.
jobs=${CQX_FUZZ_JOBS:-$(nproc)}
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1

work="$build/fuzz-run"
mkdir -p "$work"
seeds=$(mktemp -d "$work/seeds.XXXXXX")
trap 'rm -rf "$seeds"' EXIT
"$build/fuzz/cqx-fuzz-seeds" "$build/data" "$root/tests/fixtures" "$seeds"

run_one() {
    local t=$1 corpus="$work/corpus/$1" crashes="$work/crashes/$1"
    mkdir -p "$corpus" "$crashes" "$seeds/$t"
    if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 LSAN_OPTIONS=suppressions="$root/fuzz/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/fuzz/fuzz_$t" -max_total_time="$secs" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$corpus" "$seeds/$t" > "$work/$t.log" 2>&1; then
        echo 0 > "$work/$t.status"
    else
        echo 1 > "$work/$t.status"
    fi
}

echo "== ${#targets[@]} fuzz targets, ${secs} s each, ${jobs} at a time"
running=0
for t in "${targets[@]}"; do
    rm -f "$work/$t.status"
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    run_one "$t" &
    running=$((running + 1))
done
wait || true

# The reports in the order the targets were named.
failed=()
for t in "${targets[@]}"; do
    echo "== fuzz_$t"
    if [ "$(cat "$work/$t.status" 2>/dev/null)" = 0 ]; then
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
