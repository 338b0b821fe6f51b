#pragma once
// A drive behind a recording port: it answers every request the port has carried
// since the last answer, as the real drive does. Writes change its registers (unless
// it refuses the register: then it echoes and keeps its own value), reads report
// them, and a silent drive answers nothing.
#include "FakeSerialPort.h"
#include "LinkFixture.h"
#include "link/ModbusFrames.h"
#include "params/ParameterImage.h"

#include <QSet>

struct FakeDrive {
    FakeSerialPort *port;
    ParameterImage regs;
    QSet<quint16> refused; // echoed but not applied
    bool silent = false;
    int answered = 0;
    QList<QByteArray> requests; // every request answered, in order

    explicit FakeDrive(FakeSerialPort *port) : port(port)
    {
        regs.setWord(RegDriveType, 0x0441);
        regs.setWord(RegSpeedScale, 1000);
        answered = int(port->written.size());
    }

    static quint16 at(const QByteArray &frame, int i) { return quint16(quint8(frame[i]) << 8 | quint8(frame[i + 1])); }

    void store(quint16 reg, quint16 value)
    {
        if (reg != RegCommand && !refused.contains(reg))
            regs.setWord(reg, value);
    }

    // Answers until no request is left: each answer may send the next one.
    void answer()
    {
        while (!silent && answered < port->written.size())
            answerOne();
    }

    // Answers the oldest request not answered yet.
    void answerOne()
    {
        {
            const QByteArray request = port->written.at(answered++);
            requests << request;
            const quint8 function = quint8(request[1]);
            const quint16 address = at(request, 2);
            if (function == FnWriteSingle) {
                store(address, at(request, 4));
                port->deliver(LinkFixture::ackOf(request));
            } else if (function == FnWriteMultiple) {
                for (int i = 0; i < at(request, 4); ++i)
                    store(quint16(address + i), at(request, 7 + 2 * i));
                port->deliver(LinkFixture::ackOf(request));
            } else if (function == FnReadHolding) {
                QByteArray body;
                body.append(char(request[0]));
                body.append(char(FnReadHolding));
                body.append(char(2 * at(request, 4)));
                for (int i = 0; i < at(request, 4); ++i) {
                    const quint16 v = regs.word(quint16(address + i));
                    body.append(char(v >> 8));
                    body.append(char(v & 0xFF));
                }
                port->deliver(LinkFixture::reply(body));
            }
        }
    }
};
