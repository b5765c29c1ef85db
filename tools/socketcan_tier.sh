#!/bin/sh
# The SocketCAN tier inside the guest of tools/socketcan_guest.sh: every SocketCan case of
# the test program, then the SocketCAN benchmark's figures.
#   tools/socketcan_tier.sh TEST_PROGRAM BENCH_PROGRAM
# Fails when a case fails or the benchmark program cannot start; the benchmark's figures,
# a run short of its limit or one that did not end included, are printed, not judged.
test_program="$1"
bench_program="$2"
echo "=== SocketCAN cases (kernel $(uname -r))"
"$test_program" --gtest_color=no
cases=$?
echo "=== SocketCAN benchmark"
"$bench_program"
bench=$?
echo "=== SocketCAN tier: cases exit $cases, benchmark exit $bench"
[ "$cases" -eq 0 ] && [ "$bench" -le 1 ]
