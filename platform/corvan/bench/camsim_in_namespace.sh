#!/bin/sh
# camsim in another network namespace, for receive_paths.sh --checksums: corvan_bench starts this in place
# of camsim (CORVAN_BENCH_CAMSIM) and stops it by its process id, which nsenter hands on to camsim.
exec nsenter --net="$CORVAN_BENCH_CAMSIM_NETNS" "$CORVAN_BENCH_CAMSIM_PROGRAM" "$@"
