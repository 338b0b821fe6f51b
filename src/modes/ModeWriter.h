#pragma once
// What the input-mode dialogs ask of the drive session: the image they show, and
// the writes their fields make. The dialogs hand over what the user typed; the
// session converts it, sends it and reports what went wrong.
#include "modes/ModeEntries.h"
#include "params/Notice.h"
#include "params/ParameterImage.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

class ModeWriter {
public:
    virtual ~ModeWriter() = default;

    virtual const ParameterImage &image() const = 0;

    // Enter (or "确定") in a field: the field's text, sent and staged.
    virtual void writeField(const ModeField &field, const QString &text) = 0;
    // Several fields, one after the other's acknowledgement; every text converts
    // before anything is sent.
    virtual void writeFields(const std::vector<std::pair<ModeField, QString>> &fields) = 0;
    // A change of segment n's source box: item 0 or 1 picked, -1 for typed text.
    virtual void writeSegmentSource(int segment, int item) = 0;

    // Reads the multi-speed registers 0x8065..0x8075 from the drive into the image and
    // runs arrived when they are there; without an open port nothing is read, and when
    // the drive does not answer the user is told and arrived never runs.
    virtual void readSegments(std::function<void()> arrived) = 0;

    // A dialog's own failure (an opener that cannot fill), shown as the session shows
    // its messages.
    virtual void report(const Notice &notice) = 0;
};
