#pragma once
// The samples of a monitor run in a ring of fixed size: the memory is taken once, with
// the first sample, and a long run overwrites its oldest samples instead of growing.
// A program that never monitors never holds it.
#include "monitor/MonitorPlan.h"

#include <vector>

class SampleRing {
public:
    // Room for an hour at the fastest rate a 115200-baud line allows.
    static constexpr std::size_t DefaultCapacity = 400000;

    explicit SampleRing(std::size_t capacity = DefaultCapacity);

    void clear();
    void push(const Sample &sample);

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    // Sample i, 0 the oldest held.
    const Sample &at(std::size_t i) const { return samples_[(first_ + i) % capacity_]; }
    const Sample &last() const { return at(size_ - 1); }
    // How many times the ring has been filled and begun again.
    quint64 wraps() const { return wraps_; }

private:
    std::size_t capacity_;
    std::vector<Sample> samples_; // empty until the first sample
    std::size_t first_ = 0;
    std::size_t size_ = 0;
    quint64 wraps_ = 0;
};
