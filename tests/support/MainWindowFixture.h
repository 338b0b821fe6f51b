#pragma once
// The main window over a recording port (opened with the port button) and a
// hand-ticked watchdog; message boxes are recorded, waits only noted.
#include "FakeSerialPort.h"
#include "LinkFixture.h"
#include "app/Shape.h"
#include "app/TForm1.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

struct MainWindowFixture {
    QTemporaryDir dir;
    FakeSerialPort *port = nullptr;
    ManualWatchdog *watchdog = nullptr;
    QStringList messages;
    std::unique_ptr<TForm1> form;

    explicit MainWindowFixture(bool openPort = true)
    {
        TForm1Options options;
        options.iniPath = dir.filePath(QStringLiteral("isp.ini"));
        options.portCandidates = [] { return QStringList(); };
        options.makePort = [this] {
            auto fake = std::make_unique<FakeSerialPort>();
            port = fake.get();
            return std::unique_ptr<SerialPort>(std::move(fake));
        };
        options.makeWatchdog = [this] {
            auto manual = std::make_unique<ManualWatchdog>();
            watchdog = manual.get();
            return std::unique_ptr<Watchdog>(std::move(manual));
        };
        options.sleep = [this](int ms) { port->ops << QStringLiteral("sleep %1").arg(ms); };
        form = std::make_unique<TForm1>(options);
        form->messageHook = [this](const QString &text) { messages << text; };
        if (openPort)
            form->Button13->click();
        port->ops.clear();
        port->written.clear();
    }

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
