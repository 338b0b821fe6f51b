#pragma once
// The main window over a recording port and a hand-ticked watchdog, with its
// settings file in a fresh folder; message boxes are recorded, not shown, questions
// and file dialogs answered by the test (TestPrompts), and waits only noted.
#include "FakeSerialPort.h"
#include "LinkFixture.h"
#include "TestPrompts.h"
#include "WindowControls.h"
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
    TestPrompts prompts;
    QStringList &messages = prompts.messages;
    std::unique_ptr<DriveSession> driveSession; // the window's, made anew with it
    std::unique_ptr<TForm1> form;

    // A window, by default with its port opened by the port button; the recordings
    // start empty.
    explicit MainWindowFixture(bool openPort = true)
    {
        create();
        if (openPort)
            control<QPushButton>("Button13")->click();
        port->ops.clear();
        port->written.clear();
    }

    // No window yet: the test sets the port names and the settings file, then calls create().
    enum Later { NoWindowYet };
    explicit MainWindowFixture(Later) {}

    // A new window over a new session and the same settings file (the previous
    // window, if any, goes first).
    TForm1 &create()
    {
        form.reset();
        auto fake = std::make_unique<FakeSerialPort>();
        fake->failingNames = failingNames;
        port = fake.get();
        auto manual = std::make_unique<ManualWatchdog>();
        watchdog = manual.get();
        // Waits are recorded among the port operations, in their place.
        driveSession = std::make_unique<DriveSession>(std::move(fake), std::move(manual),
                                                      DriveSession::Options{[this](int ms) {
                                                          port->ops << QStringLiteral("sleep %1").arg(ms);
                                                      }});
        TForm1Options options;
        options.iniPath = iniPath;
        options.portCandidates = [this] { return candidates; };
        form = std::make_unique<TForm1>(*driveSession, prompts, options);
        return *form;
    }

    DriveSession &session() { return *driveSession; }
    ParameterImage &image() { return driveSession->image(); }

    // A control of the window by its object name; the test fails when there is none.
    template <typename T>
    T *control(const char *name) const
    {
        return controlOf<T>(*form, name);
    }
    template <typename T>
    T *control(const QString &name) const
    {
        return controlOf<T>(*form, name);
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
