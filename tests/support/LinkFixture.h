#pragma once
// A fresh link over a fake port, a hand-ticked watchdog and a recording host, with
// the session's staged writes committing into the host's image.
#include "FakeSerialPort.h"
#include "RecordingHost.h"
#include "link/ModbusFrames.h"
#include "link/ModbusLink.h"
#include "modes/StagedWrites.h"

struct LinkFixture {
    ParameterImage image;
    FakeSerialPort port;
    ManualWatchdog watchdog;
    RecordingHost window{image};
    ModbusLink link{port, watchdog, window};
    StagedWrites writes{link, image};

    LinkFixture()
    {
        // As after opening the port: open, and the slave address taken from Edit1.
        port.open = true;
        setTerminalNumber(QStringLiteral("1"));
    }

    // The terminal number typed in Edit1, as the session pushes it.
    void setTerminalNumber(const QString &text)
    {
        link.setTerminalNumber(text);
        guarded([&] { link.takeTerminalAddress(); });
    }

    template <typename Work>
    void guarded(Work &&work)
    {
        try {
            work();
        } catch (const ReportedError &error) {
            window.showMessage(error.notice());
        }
    }

    // A continuation that counts its runs.
    static Continuation probe(int &runs) { return {"probe", [&runs] { ++runs; }}; }

    // A reply frame from the drive with its CRC appended.
    static QByteArray reply(QByteArray body)
    {
        const quint16 crc = ModbusCrc16(body);
        body.append(static_cast<char>(crc & 0xFF));
        body.append(static_cast<char>(crc >> 8));
        return body;
    }
    // A reply to a read of count registers, register i of the block holding values(i).
    template <typename F>
    static QByteArray readReply(quint8 slave, int count, F values)
    {
        QByteArray body;
        body.append(static_cast<char>(slave));
        body.append(static_cast<char>(FnReadHolding));
        body.append(static_cast<char>(2 * count));
        for (int i = 0; i < count; ++i) {
            const quint16 v = values(i);
            body.append(static_cast<char>(v >> 8));
            body.append(static_cast<char>(v & 0xFF));
        }
        return reply(body);
    }
    // Full-read reply: 55 registers, register i holding values(i).
    template <typename F>
    static QByteArray fullReadReply(quint8 slave, F values)
    {
        return readReply(slave, FullReadCount, values);
    }
    // The drive's echo of a write request (06 or 16: the first six bytes and CRC).
    static QByteArray ackOf(const QByteArray &request) { return reply(request.left(6)); }
};
