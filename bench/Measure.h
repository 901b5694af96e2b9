#pragma once

#include <functional>

// Timing for the benchmarks: every figure is the best of several runs, in milliseconds, the
// least disturbed by the rest of the machine.

double elapsedMs(const std::function<void()> &work);

double bestOf(int runs, const std::function<void()> &setUp, const std::function<void()> &work);

// An operation and its limit, each the best of several runs taken in turns, so that both
// meet the same moments of the shared machine.
struct Pair
{
    double measured = 1e300;
    double limit = 1e300;
};
Pair bestOfPair(int runs, const std::function<void()> &setUp, const std::function<void()> &work,
                const std::function<void()> &limitSetUp, const std::function<void()> &limitWork);

// Prints the pair and its ratio; false when the ratio is over allowedRatio.
bool report(const char *what, Pair pair, const char *limitName, double allowedRatio);

// The process's peak resident memory so far (Linux's VmHWM), in KiB; -1 where unknown.
long peakMemoryKiB();
