#pragma once
// The main window with its real serial port opened, over a pseudo-terminal, on the
// simulated drive that libmodbus serves: the whole path a drive on a cable takes.
// Tests that use it link espui and espsim.
#include "DriveModel.h"
#include "DriveServer.h"
#include "TestPrompts.h"
#include "WindowControls.h"
#include "SimulatedDrivePort.h"
#include "app/TForm1.h"
#include "link/QtSerialPort.h"
#include "link/TimerWatchdog.h"
#include "session/DriveSession.h"
#include "link/Watchdog.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <memory>

struct DriveOnPty {
    QTemporaryDir dir;
    std::unique_ptr<DriveModel> model;
    std::unique_ptr<DriveServer> server;
    TestPrompts prompts;
    QStringList &messages = prompts.messages; // what the window's message boxes said
    std::unique_ptr<DriveSession> driveSession;
    std::unique_ptr<TForm1> form;
    ManualWatchdog *watchdog = nullptr; // set when the watchdog is ticked by hand
    QString baud = QStringLiteral("9600"); // the rate the window opens the port at
    DriveDynamics dynamics; // of the drive start() makes: the bench's as shipped unless set

    // Starts the drive and opens the window's port on it (with the wake-up byte and
    // its real waits). The window's watchdog is a QTimer unless handTickedWatchdog.
    // Returns whether the port is open.
    bool start(const ServerOptions &serverOptions = {}, bool handTickedWatchdog = false)
    {
        model = std::make_unique<DriveModel>(QString(), 1, dynamics);
        server = std::make_unique<DriveServer>(*model);
        if (!server->start(serverOptions))
            return false;
        TForm1Options options;
        options.iniPath = dir.filePath(QStringLiteral("isp.ini"));
        const QString path = server->path();
        options.portCandidates = [path] { return QStringList{path}; };
        std::unique_ptr<Watchdog> replies = std::make_unique<TimerWatchdog>();
        watchdog = nullptr;
        if (handTickedWatchdog) {
            auto w = std::make_unique<ManualWatchdog>();
            watchdog = w.get();
            replies = std::move(w);
        }
        form.reset();
        // The program's port: the real one, with "SIM" beside it (its drive kept in memory).
        driveSession = std::make_unique<DriveSession>(
            std::make_unique<SimulatedDrivePort>(std::make_unique<QtSerialPort>(), QString()), std::move(replies));
        form = std::make_unique<TForm1>(*driveSession, prompts, options);
        messages.clear();
        control<QComboBox>("ComSelBox")->setEditText(path);
        control<QComboBox>("ComboBox2")->setEditText(baud);
        form->Button13Click();
        return form->portIsOpen();
    }

    void stop()
    {
        form.reset();
        driveSession.reset();
        if (server)
            server->stop();
        server.reset();
        model.reset();
    }

    DriveSession &session() { return *driveSession; }

    // A control of the window by its object name; the test fails when there is none.
    template <typename T>
    T *control(const char *name) const
    {
        return controlOf<T>(*form, name);
    }

    // A speed count as the drive holds it.
    qint32 driveCount(quint16 reg) const
    {
        return qint32(quint32(model->word(reg)) | quint32(model->word(quint16(reg + 1))) << 16);
    }
};
