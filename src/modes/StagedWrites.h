#pragma once
// Writes whose acknowledgement commits the value to the parameter image: a word with
// 06, a speed count with 16 to a register pair (low word first). An edit reaches the
// image only once the drive has accepted it.
//
// The stages are the window's, one for a word and one for a count: a write records
// its value in its stage as its frame goes out, replacing what was staged before, and
// an acknowledgement commits whatever is staged then. So a late echo of an earlier
// write commits the latest staged value (the drive's documented behaviour with two
// writes back to back), and staging a word leaves the count's stage alone.
#include "link/ModbusLink.h"
#include "params/ParameterImage.h"

class StagedWrites {
public:
    StagedWrites(ModbusLink &link, ParameterImage &image) : link_(link), image_(image) {}
    StagedWrites(const StagedWrites &) = delete;
    StagedWrites &operator=(const StagedWrites &) = delete;

    // With a next step (a chain), the acknowledgement commits and then runs it; a
    // timeout ends the chain there, and a late echo only commits. Both throw the
    // terminal number's error, and then send and stage nothing.
    void writeStaged(quint16 reg, quint16 value, const Continuation &next = {});
    void writeStagedCount(quint16 reg, qint32 count, const Continuation &next = {});

    // The requests of those writes, for a requester that adds handlers of its own;
    // they take nothing over and wait for their own echo.
    Request wordRequest(quint16 reg, quint16 value);
    Request countRequest(quint16 reg, qint32 count);

private:
    struct Stage {
        quint16 reg = 0;
        qint32 value = 0;
        bool set = false;
    };
    void commitWord();
    void commitCount();

    ModbusLink &link_;
    ParameterImage &image_;
    Stage word_;
    Stage count_;
};
