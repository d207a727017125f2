#pragma once
// The process's resident memory, for the benchmarks that report how much a transfer holds.

#include <fstream>
#include <string>

namespace kestrane::bench
{

// Kilobytes of the process's resident memory: "VmRSS" now, "VmHWM" at its peak since the last
// resetPeak().
inline long statusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ':';
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

inline void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace kestrane::bench
