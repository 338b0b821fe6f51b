#include "modes/WriteChain.h"

#include "link/ModbusLink.h"

void sendAndStage(ModbusLink &link, const EntryWrite &write)
{
    if (write.kind == EntryWrite::Count)
        link.writeStagedCount(write.reg, write.value);
    else
        link.writeStaged(write.reg, static_cast<quint16>(write.value));
}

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
    const bool last = next_ >= writes_.size();
    const Continuation next{"WriteChainNext", [this] { sendNext(); }, {}};
    if (write.kind == EntryWrite::Count)
        link_.writeStagedCount(write.reg, write.value, last ? Continuation{} : next);
    else
        link_.writeStaged(write.reg, static_cast<quint16>(write.value), last ? Continuation{} : next);
}
