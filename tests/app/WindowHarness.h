#pragma once
// A main window over a recording port and a hand-ticked watchdog, with its
// settings file in a fresh folder and its message boxes recorded, not shown.
#include "FakeSerialPort.h"
#include "app/TForm1.h"
#include "link/Watchdog.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

struct WindowHarness {
    QTemporaryDir dir;
    QStringList candidates;
    QString iniPath = dir.filePath(QStringLiteral("isp.ini"));
    QHash<QString, ECommsError::Reason> failingNames; // applied before the port scan
    FakeSerialPort *port = nullptr;
    QStringList messages;
    std::unique_ptr<TForm1> form;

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
        options.makeWatchdog = [] { return std::unique_ptr<Watchdog>(new ManualWatchdog); };
        // Waits are recorded among the port operations, in their place.
        options.sleep = [this](int ms) { port->ops << QStringLiteral("sleep %1").arg(ms); };
        form = std::make_unique<TForm1>(options);
        form->messageHook = [this](const QString &text) { messages << text; };
        return *form;
    }
};
