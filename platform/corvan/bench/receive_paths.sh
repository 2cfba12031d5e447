#!/bin/sh
# Runs corvan_bench's receive-path and discovery rows in a network namespace of its own, with the
# segmentation offloads of its loopback off, so that datagrams cross it one by one as they cross a
# real adapter. Needs root (or CAP_SYS_ADMIN and CAP_NET_ADMIN) and ethtool.
#
#   platform/corvan/bench/receive_paths.sh [build/dev] [extra corvan_bench arguments]
set -eu
build=${1:-build/dev}
[ $# -gt 0 ] && shift
bench="$build/bench/corvan_bench"
[ -x "$bench" ] || { echo "no $bench: build with benchmarks on" >&2; exit 2; }
command -v ethtool >/dev/null || { echo "ethtool is missing (scripts/bootstrap installs it)" >&2; exit 2; }
exec unshare --net sh -c '
    set -eu
    ip link set lo up
    ethtool -K lo tx-udp-segmentation off generic-segmentation-offload off >/dev/null 2>&1 ||
        ethtool -K lo gso off
    ethtool -k lo | grep -E "^(generic-segmentation-offload|tx-udp-segmentation):"
    exec "$0" --benchmark_filter="receivePaths|discoverManyCameras" --benchmark_counters_tabular=true "$@"
' "$bench" "$@"
