#pragma once
// One run of the command line: the port opened once, then the command for each drive
// of the slave list in turn through the same session the window uses, so the two
// cannot disagree. The session's messages become lines on standard error and decide
// the drive's exit status; results go to standard output, as text or one JSON object
// per drive; progress to standard error.
#include "cli/CliOptions.h"
#include "cli/ExitStatus.h"
#include "journal/Journal.h"
#include "session/DriveSession.h"

#include <QJsonObject>
#include <QObject>
#include <QTextStream>
#include <memory>

class BusScan;

class CliRun : public QObject {
    Q_OBJECT
public:
    CliRun(CliOptions options, QTextStream &out, QTextStream &err);
    ~CliRun() override;

    // Runs the command; the program's exit status.
    ExitStatus run();

    // Ctrl+C or SIGTERM: a monitor recording ends with its file complete; any other
    // command ends after the current request.
    void interrupt();

private:
    // Checks that need neither the port nor a drive: a file that is no parameter file
    // stops the run before anything is sent.
    ExitStatus checkFiles();
    ExitStatus listPorts();
    ExitStatus printJournal();
    ExitStatus scan();
    // The command for the drive at the session's terminal number.
    void runOnDrive();
    void readCommand();
    void downloadCommand();
    void compareCommand();
    void monitorCommand();
    void driveCommand(DriveCommand command);
    void saveEepromCommand();
    void setCommand();

    // The watched full read; false (and the status set) when no supported drive answered.
    bool readDrive();
    // Runs the event loop until the link has nothing outstanding or waiting.
    void settle();
    void fail(ExitStatus status, const QString &message);
    void result(const QString &line);
    void progress(int gauge);
    void endProgress();

    CliOptions options_;
    QTextStream &out_;
    QTextStream &err_;
    // Every write the drive acknowledges is kept there, as the window keeps it; declared
    // before the session, which writes its last rows when it goes.
    Journal journal_;
    std::unique_ptr<DriveSession> session_;
    ParameterImage fileImage_;
    bool interrupted_ = false;
    BusScan *scan_ = nullptr; // the scan under way: an interrupt stops it
    bool progressShown_ = false;
    int lastGauge_ = -1;
    bool terminal_ = false; // standard error is a terminal: a bar instead of lines

    // The drive under way.
    int slave_ = 0;
    ExitStatus status_ = ExitStatus::Success;
    QJsonObject record_;
    QStringList messages_;
};
