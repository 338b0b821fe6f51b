#pragma once
// Several entry writes, one request at a time: each is sent after the drive has
// acknowledged the one before, whose staged value the acknowledgement commits
// first. The link keeps one outstanding request, so a write sent meanwhile by
// anything else takes over the continuation and the rest of the chain is dropped.
// A write that gets no reply ends the chain with one message; its late echo only
// commits its own value.
#include "modes/ModeEntries.h"

#include <vector>

class StagedWrites;

class WriteChain {
public:
    explicit WriteChain(StagedWrites &writes) : writes_(writes) {}
    WriteChain(const WriteChain &) = delete;
    WriteChain &operator=(const WriteChain &) = delete;

    // Replaces any chain in progress and sends the first write.
    void start(std::vector<EntryWrite> writes);
    // Writes not yet sent.
    std::size_t pending() const { return chain_.size() - next_; }

private:
    void sendNext();

    StagedWrites &writes_;
    std::vector<EntryWrite> chain_;
    std::size_t next_ = 0;
};

// One write, sent and staged: a word with function code 06, a speed count with 16.
void sendAndStage(StagedWrites &writes, const EntryWrite &write);
