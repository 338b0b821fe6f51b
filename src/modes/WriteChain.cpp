/*
 * Sends entry writes singly or as a chain in which each acknowledgement calls sendNext for the
 * following one. An empty chain sends nothing.
 */
#include "modes/WriteChain.h"

#include "modes/StagedWrites.h"

void sendAndStage(StagedWrites &writes, const EntryWrite &write)
{
    if (write.kind == EntryWrite::Count)
        writes.writeStagedCount(write.reg, write.value);
    else
        writes.writeStaged(write.reg, static_cast<quint16>(write.value));
}

void WriteChain::start(std::vector<EntryWrite> writes)
{
    chain_ = std::move(writes);
    next_ = 0;
    sendNext();
}

void WriteChain::sendNext()
{
    if (next_ >= chain_.size())
        return;
    // The index moves on before sending. With two writes, the first call leaves it at 1 and passes
    // a continuation; the second leaves it at 2, so that write is the last and passes none.
    const EntryWrite write = chain_[next_++];
    const bool last = next_ >= chain_.size();
    const Continuation next{"WriteChainNext", [this] { sendNext(); }, {}};
    if (write.kind == EntryWrite::Count)
        writes_.writeStagedCount(write.reg, write.value, last ? Continuation{} : next);
    else
        writes_.writeStaged(write.reg, static_cast<quint16>(write.value), last ? Continuation{} : next);
}
