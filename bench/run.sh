#!/bin/sh
# Builds Varimux and the whole-process benchmarks in Release, then runs the chains
# interleaved and prints the table. Arguments go to bench_relay (e.g. --rounds 21, or
# --quick for a short check that every row prints).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARIMUX_BENCH_BUILD:-$root/build-bench}

if ! socat=$(command -v socat); then
    echo "bench/run.sh: socat is the relay to compare with and is not installed;" >&2
    echo "install it first, e.g. apt-get install socat" >&2
    exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARIMUX_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j2 --target varimux bench_server bench_relay c_relay >/dev/null

# System calls are counted with perf where it can trace them (root, or a low
# perf_event_paranoid); without, their rows show no figure.
counter=
if perf=$(command -v perf) && "$perf" stat -e raw_syscalls:sys_enter true >/dev/null 2>&1; then
    counter=$perf
fi

exec "$build/bench/relay/bench_relay" \
    --server "$build/bench/relay/bench_server" \
    --varimux "$build/varimux" \
    --c-relay "$build/bench/relay/c_relay" \
    --socat "$socat" ${counter:+--perf "$counter"} "$@"
