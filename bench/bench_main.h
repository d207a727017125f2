#pragma once
// The main function of a benchmark program: the Qt application its code needs, then Google
// Benchmark over the command line.
//
//     int main(int argc, char **argv) { return kestrane::bench::run<QCoreApplication>(argc, argv);
//     }
//
// A program ends with 1 when a benchmark ended with an error (SkipWithError), so that a
// benchmark that no longer runs fails the short run that ctest makes of every benchmark
// (KESTRANE_BENCH_SHORT set: each benchmark once, at a small size; see bench/CMakeLists.txt).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kestrane::bench
{

// Whether this is the short run: every benchmark once, at a small size, to see that it runs.
inline bool shortRun()
{
    static const bool isShort = std::getenv("KESTRANE_BENCH_SHORT") != nullptr;
    return isShort;
}

// The iterations of a benchmark that fixes them: n, or at most `least` in the short run.
inline int iterations(int n, int least = 1) { return shortRun() ? std::min(n, least) : n; }

// A benchmark's size: full, or small in the short run.
inline int sized(int full, int small) { return shortRun() ? small : full; }

// The console's report, noting whether a run ended with an error.
class ErrorNotingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred) {
                ++m_errors;
                std::fprintf(stderr, "benchmark %s failed: %s\n", run.benchmark_name().c_str(),
                    run.error_message.c_str());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    int errors() const { return m_errors; }

private:
    int m_errors = 0;
};

// Runs the benchmarks the command line names (after benchmark::Initialize): 0 when every one
// ran to its end, 1 when one ended with an error or none ran.
inline int runBenchmarks()
{
    ErrorNotingReporter reporter;
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (ran == 0) {
        std::fprintf(stderr, "no benchmark ran\n");
        return 1;
    }
    return reporter.errors() == 0 ? 0 : 1;
}

template <typename Application> int run(int argc, char **argv)
{
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    return runBenchmarks();
}

// The same, for benchmarks that leave something behind (documents on the local stack): cleanUp
// runs after the benchmarks. A command line with words Google Benchmark does not know fails
// with 1 before anything runs.
template <typename Application, typename CleanUp> int run(int argc, char **argv, CleanUp cleanUp)
{
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const int status = runBenchmarks();
    cleanUp();
    return status;
}

} // namespace kestrane::bench
