#!/bin/sh
# Builds the libFuzzer targets in build-fuzz/ and runs each fuzz_* target found there for
# $1 seconds (default 60), starting from a copy of its seed corpus so the seeds in the
# repository stay as they are. Fails on the first target that finds a crash or a leak;
# the reproducer is left in build-fuzz/fuzz/artifacts/<target>/.
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DVARIMUX_FUZZERS=ON \
    -DVARIMUX_BENCHMARKS=OFF
cmake --build "$build" --target fuzzers -j "$(nproc)"

found=0
for fuzzer in "$build"/fuzz/fuzz_*; do
    [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
    found=1
    name=$(basename "$fuzzer")
    corpus="$build/fuzz/corpus/$name"
    artifacts="$build/fuzz/artifacts/$name"
    rm -rf "$corpus"
    mkdir -p "$corpus" "$artifacts"
    if [ -d "$root/fuzz/corpus/$name" ]; then
        cp -R "$root/fuzz/corpus/$name/." "$corpus/"
    fi
    echo "== $name for $seconds s"
    "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$corpus"
done

if [ "$found" -eq 0 ]; then
    echo "no fuzz_* target in $build/fuzz" >&2
    exit 1
fi
