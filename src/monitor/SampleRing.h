#pragma once
// The samples of a monitor run in a ring of fixed size: the memory is taken once, at
// the start, and a long run overwrites its oldest samples instead of growing.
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
    std::size_t capacity() const { return samples_.size(); }
    // Sample i, 0 the oldest held.
    const Sample &at(std::size_t i) const { return samples_[(first_ + i) % samples_.size()]; }
    const Sample &last() const { return at(size_ - 1); }
    // How many times the ring has been filled and begun again.
    quint64 wraps() const { return wraps_; }

private:
    std::vector<Sample> samples_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
    quint64 wraps_ = 0;
};
