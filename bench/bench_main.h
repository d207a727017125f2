#pragma once
// The main function of a benchmark program: the Qt application its code needs, then Google
// Benchmark over the command line.
//
//     int main(int argc, char **argv) { return kestrane::bench::run<QCoreApplication>(argc, argv);
//     }

#include <benchmark/benchmark.h>

namespace kestrane::bench
{

template <typename Application> int run(int argc, char **argv)
{
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cleanUp();
    return 0;
}

} // namespace kestrane::bench
