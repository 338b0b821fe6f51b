/*
 * Sorts the samples once to read quartiles and extremes off their order, and prints a figure with
 * its verdict against a goal.
 */
#include "BenchStats.h"

#include <algorithm>
#include <cstdio>

namespace {
// Linear interpolation between the two nearest ranks of sorted samples.
double quantile(const std::vector<double> &sorted, double q)
{
    // Four samples at q 0.25 give rank 0.75, three quarters of the way from the first to the
    // second.
    const double rank = q * double(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(rank);
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (rank - double(below)) * (sorted[above] - sorted[below]);
}
} // namespace

Summary summarize(std::vector<double> samples)
{
    Summary s;
    // An empty set keeps the zeros, as size() - 1 in quantile would wrap around.
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    s.median = quantile(samples, 0.5);
    s.p25 = quantile(samples, 0.25);
    s.p75 = quantile(samples, 0.75);
    s.min = samples.front();
    s.max = samples.back();
    return s;
}

void printGoal(const char *what, double value, const char *unit, double goal, bool atLeast)
{
    const bool met = atLeast ? value >= goal : value <= goal;
    std::printf("  %-40s %8.3f %-3s (goal %s %g%s, ratio to goal %.2f)  %s\n", what, value, unit,
                atLeast ? ">=" : "<=", goal, unit, goal > 0 ? value / goal : 0, met ? "met" : "MISSED");
}
