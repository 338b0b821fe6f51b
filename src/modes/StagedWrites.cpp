/*
 * Turns register writes into link requests that stage their value when sent and copy the stage to
 * the parameter image when acknowledged. The write methods build a request, attach the sender and
 * any next step, and submit it; the request builders leave that to their caller. A commit reads
 * the stage as it stands at that moment, not the value its own request carried.
 */
#include "modes/StagedWrites.h"

Request StagedWrites::wordRequest(quint16 reg, quint16 value)
{
    Request request;
    request.function = FnWriteSingle;
    request.address = reg;
    request.count = 1;
    request.values = {value};
    request.onSent = [this, reg, value] { word_ = {reg, value, true}; };
    request.onCommit = [this] { commitWord(); };
    request.commitName = "CommitWord";
    return request;
}

Request StagedWrites::countRequest(quint16 reg, qint32 count)
{
    const auto bits = static_cast<quint32>(count);
    Request request;
    request.function = FnWriteMultiple;
    request.address = reg;
    request.count = 2;
    // A count of -2 has the bits 0xFFFFFFFE and goes out as 0xFFFE, then 0xFFFF.
    request.values = {static_cast<quint16>(bits & 0xFFFF), static_cast<quint16>(bits >> 16)};
    request.onSent = [this, reg, count] { count_ = {reg, count, true}; };
    request.onCommit = [this] { commitCount(); };
    request.commitName = "CommitLong";
    return request;
}

void StagedWrites::writeStaged(quint16 reg, quint16 value, const Continuation &next)
{
    Request request = wordRequest(reg, value);
    link_.asSender(request, next, next.run ? link_.chainTimeout({}) : link_.CommTimeout);
    request.ackName = next.run ? "CommitThenNext" : "CommitWord";
    link_.submit(std::move(request));
}

void StagedWrites::writeStagedCount(quint16 reg, qint32 count, const Continuation &next)
{
    Request request = countRequest(reg, count);
    link_.asSender(request, next, next.run ? link_.chainTimeout({}) : link_.CommTimeout);
    request.ackName = next.run ? "CommitThenNext" : "CommitLong";
    link_.submit(std::move(request));
}

void StagedWrites::commitWord()
{
    // Until a word has been sent there is no register to commit to, and the image is left alone.
    if (word_.set)
        image_.setWord(word_.reg, static_cast<quint16>(word_.value));
}

void StagedWrites::commitCount()
{
    if (count_.set)
        image_.setCount(count_.reg, count_.value);
}
