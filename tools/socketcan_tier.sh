#!/bin/sh
# The SocketCAN tier inside the guest of tools/socketcan_guest.sh: every SocketCan case of
# the test program, then the SocketCAN benchmark's figures.
#   tools/socketcan_tier.sh TEST_PROGRAM BENCH_PROGRAM
# Fails when a case fails or the benchmark makes no run (exit 3, each run not made named,
# or it cannot start); its figures, one short of its limit (exit 1) included, are printed,
# not judged.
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
