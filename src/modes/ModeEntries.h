#pragma once
// The values the input-mode dialogs show and the writes their fields make. Each
// entry becomes one write: a word with function code 06 or a speed count with
// function code 16, sent first and staged after, so the image takes it only when
// the drive acknowledges.
#include "params/EntryFields.h"
#include "params/ParameterImage.h"

#include <QString>

struct EntryWrite {
    enum Kind { Word, Count };
    Kind kind = Word;
    quint16 reg = 0;
    qint32 value = 0; // a word's 16 bits, or a speed count
    bool operator==(const EntryWrite &o) const { return kind == o.kind && reg == o.reg && value == o.value; }
};

// A field of a mode dialog: what its text means and which register it writes.
struct ModeField {
    enum Kind { Speed, Heartbeat, Current };
    Kind kind;
    quint16 reg; // the register, or the first of a speed's pair
};
// The write a field's text makes; throws as the entries below do.
EntryWrite modeFieldWrite(const ParameterImage &image, const ModeField &field, const QString &text);

// ---- Openers ----
// The speed dialogs convert counts with K; a K of 0 (only after loading a
// parameter file) has no meaning, so they ask for a read instead of showing.
void requireSpeedScale(const ParameterImage &image);
QString shownSpeed(const ParameterImage &image, quint16 reg);
QString shownCurrent(const ParameterImage &image, quint16 reg); // signed hundredths of an ampere

// Digits and the minus sign, anywhere in the text (the conversion then decides
// whether it is a number), besides Backspace and Enter: speeds that may be negative.
bool SignedKeyFilter(char16_t key);

// ---- Entries. Each throws EConvertError for text that is no number, and
// ERangeError, naming the range, for a value its register cannot hold ----
// rpm -> count at the image's K; the count must fit the 32-bit register pair.
EntryWrite speedEntry(const ParameterImage &image, quint16 reg, const QString &text);
// Milliseconds, 0..65535.
EntryWrite heartbeatEntry(const QString &text);
// Amperes with two decimals into a signed 16-bit register of hundredths.
EntryWrite currentEntry(quint16 reg, const QString &text);

// ---- Speed segment sources ----
// Segment n has a 2-bit source field in bits 2n+1..2n of RegSegmentSource:
// 0 "等于" (item 0), 1 "模拟量输入对应最高等于" (item 1), 2 and 3 no item.
constexpr int SegmentCount = 8;
int segmentSourceItem(quint16 word, int segment);
// The word after choosing an item for a segment; item -1 (a typed text) keeps it.
quint16 segmentSourceWord(quint16 word, int segment, int item);
// The write for a change of segment n's box, computed from the image's word.
EntryWrite segmentSourceEntry(const ParameterImage &image, int segment, int item);
