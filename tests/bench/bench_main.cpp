// Entry point of a benchmark group: runs the benchmark named by the program's own name
// (build/bench/<benchmark> is a link to its group's program) or by the first argument.
#include <cstdio>
#include <cstring>
#ifdef KIV_BENCH_PROGRAM_WIRING
#include "tests/common/all_state.h"
#endif

#define KIV_BENCH(name) int kiv_bench_##name(int argc, char** argv);
#include KIV_BENCH_LIST
#undef KIV_BENCH

namespace {
struct Bench {
    const char* name;
    int (*run)(int, char**);
};

const Bench kBenches[] = {
#define KIV_BENCH(name) {#name, kiv_bench_##name},
#include KIV_BENCH_LIST
#undef KIV_BENCH
};

const Bench* find(const char* name)
{
    for (const Bench& b : kBenches)
        if (std::strcmp(b.name, name) == 0)
            return &b;
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
#ifdef KIV_BENCH_PROGRAM_WIRING
    // the benchmarks of the whole program reset to its ports (kivtest::resetAllState)
    kivtest::useProgramWiring();
#endif
    const char* self = std::strrchr(argv[0], '/');
    self = self ? self + 1 : argv[0];
    if (const Bench* b = find(self))
        return b->run(argc, argv);
    // "<group> <benchmark> [arguments]": the benchmark sees its own name first
    if (argc > 1)
        if (const Bench* b = find(argv[1]))
            return b->run(argc - 1, argv + 1);
    std::fprintf(stderr, "usage: %s BENCHMARK [ARGUMENTS...]\nbenchmarks:", self);
    for (const Bench& b : kBenches)
        std::fprintf(stderr, " %s", b.name);
    std::fprintf(stderr, "\n");
    return 2;
}
