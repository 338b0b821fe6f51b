#include "modes/WriteChain.h"

#include "link/ModbusLink.h"

void WriteChain::start(std::vector<EntryWrite> writes)
{
    writes_ = std::move(writes);
    next_ = 0;
    sendNext();
}

void WriteChain::sendNext()
{
    if (next_ >= writes_.size())
        return;
    const EntryWrite write = writes_[next_++];
    sendAndStage(link_, write);
    if (next_ >= writes_.size())
        return; // the last write's own commit is all that is left
    const Continuation commit = link_.AckContinuation;
    link_.AckContinuation = {"WriteChainNext", [this, commit] {
                                 commit.run();
                                 sendNext();
                             }};
}
