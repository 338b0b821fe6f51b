#pragma once
// A drive session without a window, over a recording port and a hand-ticked watchdog,
// by default with its port opened. Messages are recorded, waits only noted.
#include "FakeSerialPort.h"
#include "LinkFixture.h"
#include "session/DriveSession.h"

#include <QObject>
#include <memory>

struct SessionFixture {
    FakeSerialPort *port = nullptr;
    ManualWatchdog *watchdog = nullptr;
    std::unique_ptr<DriveSession> session;
    QStringList messages;
    QList<Notice> notices; // the same, typed
    QList<int> gauge; // every value the session reported

    explicit SessionFixture(bool openPort = true)
    {
        auto fake = std::make_unique<FakeSerialPort>();
        port = fake.get();
        auto manual = std::make_unique<ManualWatchdog>();
        watchdog = manual.get();
        session = std::make_unique<DriveSession>(std::move(fake), std::move(manual),
                                                 DriveSession::Options{[this](int ms) {
                                                     port->ops << QStringLiteral("sleep %1").arg(ms);
                                                 }});
        QObject::connect(session.get(), &DriveSession::messageRequested,
                         [this](const Notice &notice) {
                             messages << notice.text;
                             notices << notice;
                         });
        QObject::connect(session.get(), &DriveSession::gaugeChanged, [this](int value) { gauge << value; });
        if (openPort)
            session->openPort(QStringLiteral("ttyUSB0"), QStringLiteral("9600"));
        port->ops.clear();
        port->written.clear();
    }

    DriveSession *operator->() { return session.get(); }
    ParameterImage &image() { return session->image(); }

    // The drive echoes the last request it received.
    void acknowledge() { port->deliver(LinkFixture::ackOf(port->written.last())); }

    // The drive answers a full read with these words over the defaults of a supported drive.
    void deliverFullRead(const QHash<quint16, quint16> &words)
    {
        QHash<quint16, quint16> all{{RegDriveType, 0x0441}};
        for (auto it = words.begin(); it != words.end(); ++it)
            all[it.key()] = it.value();
        port->deliver(LinkFixture::fullReadReply(1, [&](int i) { return all.value(quint16(RegFirst + i)); }));
    }
};
