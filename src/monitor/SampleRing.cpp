/*
 * Fills free slots until the ring is full, then replaces the oldest sample and moves first_ on.
 */
#include "monitor/SampleRing.h"

SampleRing::SampleRing(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

void SampleRing::clear()
{
    first_ = 0;
    size_ = 0;
    wraps_ = 0;
}

void SampleRing::push(const Sample &sample)
{
    const std::size_t capacity = capacity_;
    if (samples_.empty())
        samples_.resize(capacity);
    if (size_ < capacity) {
        samples_[(first_ + size_) % capacity] = sample;
        ++size_;
        return;
    }
    samples_[first_] = sample; // over the oldest
    first_ = (first_ + 1) % capacity;
    // With capacity 3, the sixth push makes wraps_ 1.
    if (first_ == 0)
        ++wraps_;
}
