#pragma once
// The main window with its real serial port opened, over a pseudo-terminal, on the
// simulated drive that libmodbus serves: the whole path a drive on a cable takes.
// Tests that use it link espui and espsim.
#include "DriveModel.h"
#include "DriveServer.h"
#include "app/TForm1.h"
#include "session/DriveSession.h"
#include "link/Watchdog.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <memory>

struct DriveOnPty {
    QTemporaryDir dir;
    std::unique_ptr<DriveModel> model;
    std::unique_ptr<DriveServer> server;
    std::unique_ptr<TForm1> form;
    ManualWatchdog *watchdog = nullptr; // set when the watchdog is ticked by hand
    QStringList messages;               // what the window's message boxes said
    QString baud = QStringLiteral("9600"); // the rate the window opens the port at

    // Starts the drive and opens the window's port on it (with the wake-up byte and
    // its real waits). The window's watchdog is a QTimer unless handTickedWatchdog.
    // Returns whether the port is open.
    bool start(const ServerOptions &serverOptions = {}, bool handTickedWatchdog = false)
    {
        model = std::make_unique<DriveModel>();
        server = std::make_unique<DriveServer>(*model);
        if (!server->start(serverOptions))
            return false;
        TForm1Options options;
        options.iniPath = dir.filePath(QStringLiteral("isp.ini"));
        const QString path = server->path();
        options.portCandidates = [path] { return QStringList{path}; };
        watchdog = nullptr;
        if (handTickedWatchdog)
            options.makeWatchdog = [this] {
                auto w = std::make_unique<ManualWatchdog>();
                watchdog = w.get();
                return std::unique_ptr<Watchdog>(std::move(w));
            };
        form = std::make_unique<TForm1>(options);
        messages.clear();
        form->messageHook = [this](const QString &text) { messages << text; };
        form->ComSelBox->setEditText(path);
        form->ComboBox2->setEditText(baud);
        form->Button13Click();
        return form->portIsOpen();
    }

    void stop()
    {
        form.reset();
        if (server)
            server->stop();
        server.reset();
        model.reset();
    }

    DriveSession &session() { return form->session(); }

    // A speed count as the drive holds it.
    qint32 driveCount(quint16 reg) const
    {
        return qint32(quint32(model->word(reg)) | quint32(model->word(quint16(reg + 1))) << 16);
    }
};
