#pragma once
// Order statistics of a set of timings, and a figure printed against its goal.
#include <vector>

struct Summary {
    double median = 0;
    double p25 = 0;
    double p75 = 0;
    double min = 0;
    double max = 0;
};

Summary summarize(std::vector<double> samples);

// One line: the figure, its goal (at least or at most), the ratio figure / goal, and
// "met" or "MISSED".
void printGoal(const char *what, double value, const char *unit, double goal, bool atLeast);
