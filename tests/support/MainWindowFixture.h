#pragma once
// The main window over a recording port and a hand-ticked watchdog, with its
// settings file in a fresh folder; message boxes are recorded, not shown, and
// waits only noted.
#include "FakeSerialPort.h"
#include "LinkFixture.h"
#include "app/Shape.h"
#include "app/TForm1.h"
#include "session/DriveSession.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

struct MainWindowFixture {
    QTemporaryDir dir;
    QString iniPath = dir.filePath(QStringLiteral("isp.ini"));
    QStringList candidates;                        // what the port scan finds
    QHash<QString, ECommsError::Reason> failingNames; // applied before the port scan
    FakeSerialPort *port = nullptr;
    ManualWatchdog *watchdog = nullptr;
    QStringList messages;
    std::unique_ptr<TForm1> form;

    // A window, by default with its port opened by the port button; the recordings
    // start empty.
    explicit MainWindowFixture(bool openPort = true)
    {
        create();
        if (openPort)
            form->Button13->click();
        port->ops.clear();
        port->written.clear();
    }

    // No window yet: the test sets the port names and the settings file, then calls create().
    enum Later { NoWindowYet };
    explicit MainWindowFixture(Later) {}

    // A new window over the same settings file (the previous one, if any, goes).
    TForm1 &create()
    {
        TForm1Options options;
        options.iniPath = iniPath;
        options.portCandidates = [this] { return candidates; };
        options.makePort = [this] {
            auto fake = std::make_unique<FakeSerialPort>();
            fake->failingNames = failingNames;
            port = fake.get();
            return std::unique_ptr<SerialPort>(std::move(fake));
        };
        options.makeWatchdog = [this] {
            auto manual = std::make_unique<ManualWatchdog>();
            watchdog = manual.get();
            return std::unique_ptr<Watchdog>(std::move(manual));
        };
        // Waits are recorded among the port operations, in their place.
        options.sleep = [this](int ms) { port->ops << QStringLiteral("sleep %1").arg(ms); };
        form = std::make_unique<TForm1>(options);
        form->messageHook = [this](const QString &text) { messages << text; };
        return *form;
    }

    DriveSession &session() { return form->session(); }
    ParameterImage &image() { return form->session().image(); }

    // The drive answers a full read with these words over the defaults of a supported drive.
    void deliverFullRead(const QHash<quint16, quint16> &words)
    {
        QHash<quint16, quint16> all{{RegDriveType, 0x0441}};
        for (auto it = words.begin(); it != words.end(); ++it)
            all[it.key()] = it.value();
        port->deliver(LinkFixture::fullReadReply(1, [&](int i) { return all.value(quint16(RegFirst + i)); }));
    }

    // The drive echoes the last request it received.
    void acknowledge() { port->deliver(LinkFixture::ackOf(port->written.last())); }

    // What a control shows: field and label texts, a combo's item and text, a lamp's colour.
    QString shown(const QString &name) const
    {
        QWidget *widget = form->findChild<QWidget *>(name);
        if (!widget)
            return QStringLiteral("<no control %1>").arg(name);
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            return QStringLiteral("%1:%2").arg(combo->currentIndex()).arg(combo->currentText());
        if (auto *lamp = qobject_cast<Shape *>(widget))
            return lamp->fillColor().name();
        return widget->property("text").toString();
    }

    // A selection as the user makes it: the item becomes current, then the selection event.
    static void userSelects(QComboBox *combo, int item)
    {
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }
};
