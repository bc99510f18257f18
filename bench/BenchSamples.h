#pragma once
// What the bench programs print for bench/run.sh: one line per timed sample,
//   SAMPLE <measure> <subject|floor> <value> <unit>
// and the run script takes min, median and max per measure and side.

#include <chrono>
#include <cstdio>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline void PrintSample(const char* measure, const char* side, double value, const char* unit) {
    std::printf("SAMPLE %s %s %.4f %s\n", measure, side, value, unit);
    std::fflush(stdout);
}

} // namespace bench
