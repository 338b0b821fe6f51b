#pragma once
// The simulated drive's model answering a fake port frame by frame, with
// the model's time moved on by each exchange's time on a 115200-baud line: a whole
// step test runs in a moment, deterministic, on the drive's own clock.
#include "DriveModel.h"
#include "FakeSerialPort.h"
#include "link/ModbusFrames.h"

#include <QCoreApplication>
#include <functional>

struct ModelLine {
    FakeSerialPort &port;
    DriveModel model;
    double nowMs = 0;     // the drive's time
    int served = 0;       // frames of port.written answered or dropped
    bool silent = false;  // the drive no longer answers
    // Requests it holds true for are answered with exception 04.
    std::function<bool(const QByteArray &frame)> refuse;
    // Changes a reply's body before its CRC: a drive that answers otherwise than the model.
    std::function<void(const QByteArray &frame, QByteArray &body)> tamper;
    // Each request answered: the frame, the reply and the drive's time the frame went out.
    std::function<void(const QByteArray &frame, const QByteArray &reply, double sentMs)> onServed;

    explicit ModelLine(FakeSerialPort &p) : port(p) {}
    // A drive of other dynamics: another inertia, load or gain unit.
    ModelLine(FakeSerialPort &p, const DriveDynamics &dynamics) : port(p), model(QString(), 1, dynamics) {}

    static quint16 word(const QByteArray &frame, int at) { return quint16(quint8(frame[at]) << 8 | quint8(frame[at + 1])); }

    // A frame's time on the line: ten bits a byte and the silence of 3.5 characters.
    static double wireMs(int bytes) { return (bytes + 3.5) * 10 * 1000.0 / 115200; }

    void pass(double ms)
    {
        nowMs += ms;
        model.advance(ms / 1000);
    }

    QByteArray answer(const QByteArray &frame)
    {
        QByteArray body;
        body.append(frame[0]);
        const quint8 function = quint8(frame[1]);
        const quint16 address = word(frame, 2);
        quint8 refused = 0;
        if (refuse && refuse(frame)) {
            refused = ExDeviceFailure;
        } else if (function == FnReadHolding) {
            std::vector<quint16> values;
            refused = model.readRegisters(address, word(frame, 4), values);
            if (!refused) {
                body.append(char(FnReadHolding));
                body.append(char(2 * values.size()));
                for (quint16 v : values) {
                    body.append(char(v >> 8));
                    body.append(char(v & 0xFF));
                }
            }
        } else if (function == FnWriteSingle) {
            refused = model.writeRegister(address, word(frame, 4));
            body = frame.left(6);
        } else {
            std::vector<quint16> values;
            for (int i = 0; i < word(frame, 4); ++i)
                values.push_back(word(frame, 7 + 2 * i));
            refused = model.writeRegisters(address, values);
            body = frame.left(6);
        }
        if (refused) {
            body = frame.left(1);
            body.append(char(function | 0x80));
            body.append(char(refused));
        } else if (tamper) {
            tamper(frame, body);
        }
        const quint16 crc = ModbusCrc16(reinterpret_cast<const quint8 *>(body.constData()), quint16(body.size()));
        body.append(char(crc & 0xFF));
        body.append(char(crc >> 8));
        return body;
    }

    // Serves the frames sent, one exchange at a time, letting the event loop run
    // between them, until done() or nothing more is sent.
    void run(const std::function<bool()> &done = [] { return false; }, int maxExchanges = 100000)
    {
        for (int n = 0; n < maxExchanges && !done(); ++n) {
            QCoreApplication::processEvents();
            if (done())
                return;
            if (served >= port.written.size()) {
                QCoreApplication::processEvents();
                if (served >= port.written.size())
                    return;
            }
            const QByteArray frame = port.written.at(served++);
            const double sentMs = nowMs;
            pass(wireMs(frame.size()));
            if (silent)
                continue;
            const QByteArray reply = answer(frame);
            pass(wireMs(reply.size()));
            if (onServed)
                onServed(frame, reply, sentMs);
            port.deliver(reply);
        }
    }

    // The frames from the n-th on, each as the drive reads it: "03 8006 8",
    // "06 8016 11", "10 8013 66667"; back-to-back repeats of a poll as one "03 8006 8 ×".
    QStringList frames(int from = 0, bool collapsePolls = true) const
    {
        QStringList list;
        const auto &written = port.written;
        for (int i = from; i < written.size(); ++i) {
            const QByteArray &f = written[i];
            const quint8 function = quint8(f[1]);
            const QString address = QString::number(word(f, 2), 16).toUpper();
            QString line;
            if (function == FnWriteMultiple)
                line = QStringLiteral("10 %1 %2").arg(address).arg(qint32(quint32(word(f, 7)) | quint32(word(f, 9)) << 16));
            else
                line = QStringLiteral("%1 %2 %3").arg(function, 2, 10, QLatin1Char('0')).arg(address).arg(word(f, 4));
            if (collapsePolls && line == QStringLiteral("03 8006 8")) {
                line += QStringLiteral(" ×");
                if (!list.isEmpty() && list.last() == line)
                    continue;
            }
            list << line;
        }
        return list;
    }
};
