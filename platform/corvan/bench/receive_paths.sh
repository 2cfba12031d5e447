#!/bin/sh
# Runs corvan_bench's receive-path and discovery rows in a network namespace of its own, with the
# segmentation offloads of its loopback off, so that datagrams cross it one by one as they cross a
# real adapter. Needs root (or CAP_SYS_ADMIN and CAP_NET_ADMIN) and ethtool.
#
#   platform/corvan/bench/receive_paths.sh [build/dev] [--checksums] [extra corvan_bench arguments]
#
# On loopback the kernel leaves every UDP checksum to an adapter that never computes it, so the receiver
# never has one to check. --checksums runs the one-camera receive-path rows across a veth pair instead:
# camsim in a second namespace of its own at 169.254.27.2, its end's checksum offload off, so that every
# datagram arrives with a checksum the kernel has not checked (the rows' checksummed_pct says so).
set -eu
build=${1:-build/dev}
[ $# -gt 0 ] && shift
checksums=0
if [ "${1:-}" = "--checksums" ]; then
    checksums=1
    shift
fi
bench="$build/bench/corvan_bench"
[ -x "$bench" ] || { echo "no $bench: build with benchmarks on" >&2; exit 2; }
command -v ethtool >/dev/null || { echo "ethtool is missing (scripts/bootstrap installs it)" >&2; exit 2; }
camsim=$(cd "$(dirname "$0")" && pwd)/camsim_in_namespace.sh
program=$(cd "$build" && pwd)/sim/camsim
exec unshare --net sh -c '
    set -eu
    ip link set lo up
    ethtool -K lo tx-udp-segmentation off generic-segmentation-offload off >/dev/null 2>&1 ||
        ethtool -K lo gso off
    ethtool -k lo | grep -E "^(generic-segmentation-offload|tx-udp-segmentation):"
    bench=$1
    checksums=$2
    camsim=$3
    program=$4
    shift 4
    if [ "$checksums" = 1 ]; then
        # The camera side: a namespace held open by a sleeping process, the far end of a veth pair.
        unshare --net sleep 100000 &
        holder=$!
        trap "kill $holder" EXIT
        sleep 0.2
        ip link add rxbench0 mtu 9000 type veth peer name rxbench1 mtu 9000
        ip link set rxbench1 netns "$holder"
        ip addr add 169.254.27.1/24 dev rxbench0
        ip link set rxbench0 up
        nsenter --net=/proc/$holder/ns/net sh -c "
            ip link set lo up
            ip addr add 169.254.27.2/24 dev rxbench1
            ip link set rxbench1 up
            ethtool -K rxbench1 tx off tso off gso off >/dev/null"
        ethtool -K rxbench0 gro off >/dev/null
        nsenter --net=/proc/$holder/ns/net ethtool -k rxbench1 | grep -E "^tx-checksumming:"
        export CORVAN_BENCH_CAMSIM="$camsim" CORVAN_BENCH_CAMSIM_PROGRAM="$program" \
            CORVAN_BENCH_CAMSIM_NETNS=/proc/$holder/ns/net \
            CORVAN_BENCH_CAMERA_ADDRESS=169.254.27.2 CORVAN_BENCH_INTERFACE=rxbench0
        "$bench" --benchmark_filter="receivePaths" --benchmark_counters_tabular=true "$@"
    else
        exec "$bench" --benchmark_filter="receivePaths|discoverManyCameras" --benchmark_counters_tabular=true "$@"
    fi
' sh "$bench" "$checksums" "$camsim" "$program" "$@"
