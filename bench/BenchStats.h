#pragma once
// Order statistics of a set of timings.
#include <vector>

struct Summary {
    double median = 0;
    double p25 = 0;
    double p75 = 0;
    double min = 0;
    double max = 0;
};

Summary summarize(std::vector<double> samples);
