// The machine-readable form of a benchmark's figure, for bench/run: one line on stderr per figure,
//   BENCH name=<id> unit=<unit> ours=<v1,v2,...> [anchor=<a1,a2,...>]
// with every run's value in the order measured (ours[i] and anchor[i] from the same alternating pair), so the
// reader takes medians, ratios and their spread itself. A figure without an anchor leaves it out.
#pragma once

#include <cstdio>
#include <string>

template<typename Values>
std::string benchValues(const Values &values, double scale)
{
    std::string out;
    for (double v : values) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%.6g", out.empty() ? "" : ",", v < 0 ? v : v * scale);
        out += text;
    }
    return out.empty() ? "-" : out;
}

template<typename Values>
void benchLine(const char *name, const char *unit, const Values &ours, const Values *anchor = nullptr,
               double scale = 1)
{
    if (anchor)
        std::fprintf(stderr, "BENCH name=%s unit=%s ours=%s anchor=%s\n", name, unit, benchValues(ours, scale).c_str(),
                     benchValues(*anchor, scale).c_str());
    else
        std::fprintf(stderr, "BENCH name=%s unit=%s ours=%s\n", name, unit, benchValues(ours, scale).c_str());
}
