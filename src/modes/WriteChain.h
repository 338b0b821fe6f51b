#pragma once
// Several entry writes, one request at a time: each is sent after the drive has
// acknowledged the one before, whose staged value the acknowledgement commits
// first. The link keeps one outstanding request, so a write sent meanwhile by
// anything else takes over the continuation and the rest of the chain is dropped;
// so does a write the drive never acknowledges.
#include "modes/ModeEntries.h"

#include <vector>

class ModbusLink;

class WriteChain {
public:
    explicit WriteChain(ModbusLink &link) : link_(link) {}
    WriteChain(const WriteChain &) = delete;
    WriteChain &operator=(const WriteChain &) = delete;

    // Replaces any chain in progress and sends the first write.
    void start(std::vector<EntryWrite> writes);
    // Writes not yet sent.
    std::size_t pending() const { return writes_.size() - next_; }

private:
    void sendNext();

    ModbusLink &link_;
    std::vector<EntryWrite> writes_;
    std::size_t next_ = 0;
};
