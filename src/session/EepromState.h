#pragma once
// Whether the drive holds working parameters that are not yet in its EEPROM, and
// which. The drive applies a write at once but keeps it only until power-off unless
// the save command follows; this records every acknowledged write that changes a
// working parameter since the last acknowledged save (or since the connection
// opened), with the value that was sent, so the window can say what would be lost.
#include "params/ParameterImage.h"

#include <QString>
#include <QStringList>
#include <map>

class EepromState {
public:
    bool unsaved() const { return defaultsRestored_ || !sent_.empty(); }

    // A new connection, or the drive acknowledged the save command.
    void clear();
    // The drive acknowledged a write of value to a parameter register. Command and
    // alarm writes are no parameters: the caller leaves them out.
    void noteWrite(quint16 reg, quint16 value);
    // The drive acknowledged the restore-defaults command: every parameter changed.
    void noteDefaultsRestored();
    // Whether a write to reg is on the list, and taking it off again: a register
    // written back to what the drive held before a write of this connection holds its
    // EEPROM's value again, when the list did not name it before.
    bool noted(quint16 reg) const { return sent_.count(reg) > 0; }
    void forget(quint16 reg) { sent_.erase(reg); }

    // One line per changed parameter, in register order: "caption：value unit". A
    // speed count written in halves takes the other half from the image.
    QStringList changes(const ParameterImage &image) const;

private:
    bool defaultsRestored_ = false;
    std::map<quint16, quint16> sent_; // register -> the last value acknowledged
};
