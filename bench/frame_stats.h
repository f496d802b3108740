// Figures of the frame-pacing benchmarks: percentiles of frame intervals and the process's CPU time.
#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

inline double percentile(std::vector<double> sorted, double p)
{
    if (sorted.empty())
        return 0;
    std::sort(sorted.begin(), sorted.end());
    const size_t at = std::min(sorted.size() - 1, size_t(p / 100.0 * double(sorted.size() - 1) + 0.5));
    return sorted[at];
}

// CPU time of the whole process (every thread, the software rasteriser's included). On a shared machine the
// frame intervals follow the neighbours' load; the CPU spent per frame does not.
inline double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
