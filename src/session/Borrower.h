#pragma once
// Something that holds part of the drive or of the line for a while: a test that has
// written drive registers for its run (the mode, the heartbeat, a setpoint), a scan
// with a read out, a capture still to be written. While it holds anything it is
// registered with the session (DriveSession::lend .. returned); closing the port or
// the program first has everything given back, waits until it is, and only then goes
// on, so that no drive is left in a test's state and no EEPROM save keeps a test's
// values.
#include <QString>

class Borrower {
public:
    // What it holds, as the user reads it: "阶跃测试（输入模式、心跳时间、…）".
    virtual QString borrowedText() const = 0;
    // Whether it holds registers of the drive: a save to EEPROM before they are back
    // would keep the test's values.
    virtual bool holdsDriveRegisters() const = 0;
    // Ends what it does now and gives back what it holds, as its own way out does (a
    // test writes its setpoint 0 and then the remembered values), within the link's
    // ordinary timeouts; it tells the session through DriveSession::returned once done,
    // or once it cannot (the drive silent, the port gone). why: what ended it.
    virtual void giveBack(const QString &why) = 0;

protected:
    ~Borrower() = default;
};
