#pragma once
// One run of the command line: the port opened once, then the command for each drive
// of the slave list in turn through the same session the window uses, so the two
// cannot disagree. The session's messages become lines on standard error and decide
// the drive's exit status; results go to standard output, as text or one JSON record
// per drive; progress to standard error.
//
// What every command gets from the run (the checks of its files, its records, its
// statuses, the stop signals) is listed in CliCommands.h, with how to add one.
#include "cli/CliOptions.h"
#include "cli/CliRecord.h"
#include "cli/ExitStatus.h"
#include "journal/Journal.h"
#include "session/DriveSession.h"

#include <QObject>
#include <QTextStream>
#include <functional>
#include <memory>
#include <optional>

class LineGate;

class CliRun : public QObject {
    Q_OBJECT
public:
    CliRun(CliOptions options, QTextStream &out, QTextStream &err);
    ~CliRun() override;

    // Runs the command; the program's exit status.
    ExitStatus run();

    // Ctrl+C, SIGTERM or SIGHUP (StopSignals): the command under way ends as its
    // ending says; the drives of the list not reached yet are not tried.
    void interrupt(int signal);

private:
    // How the command under way ends on a stop signal. Without a stop of its own, the
    // request that is out gets its reply or its timeout and the line takes nothing
    // after it; the drive's record says "interrupted". A command that must put back
    // what it changed (a test that moved the motor) gives the stop that does so and
    // waits for it in its own loop; the line stays open for it.
    struct Ending {
        std::function<void()> stop;
        bool normal = false; // a signal is the command's ordinary end (the monitor's recording)
    };
    void setEnding(Ending ending) { ending_ = std::move(ending); }
    bool stopped() const { return signal_ != 0; }

    // ---- The run's frame ----
    // Checks that need neither the port nor a drive: the files it reads and writes,
    // the names it is given. A failure stops the run before anything is sent.
    bool checkBeforeOpening();
    bool openPort();
    void runEveryDrive();
    // A record for the drive (or the whole run, without a slave) begins and ends.
    void beginRecord(std::optional<int> slave);
    void endRecord(const QString &name = {});
    // Every drive of the list gets its record with this outcome: the run stopped
    // before reaching any (a refused file, a port that would not open).
    void recordEveryDrive(ExitStatus status, const QStringList &messages, const QString &name = {});
    // The file a command writes for the drive under way: with a slave list one per
    // drive, NAME-<slave>.ext (NAME-<slave> without an extension).
    QString driveFile(const QString &file) const;
    QString driveFile(const QString &file, int slave) const;

    // ---- Commands without a drive ----
    ExitStatus listPorts();
    ExitStatus printJournal();
    ExitStatus listSettable();

    // ---- Commands on the bus or on a drive ----
    void scanCommand();
    void readCommand();
    void getCommand();
    void downloadCommand();
    void compareCommand();
    void monitorCommand();
    void freqCommand();
    void saveEepromCommand();
    void enableCommand();
    void disableCommand();
    void clearAlarmsCommand();
    void setCommand();
    void tuneCommand();
    void driveCommand(DriveCommand command);

    // The watched full read; false (and the status set) when no supported drive
    // answered, or the run was stopped.
    bool readDrive();
    // Runs the event loop until the link has nothing outstanding or waiting.
    void settle();
    void fail(ExitStatus status, const QString &message);
    void result(const QString &line);
    void progress(int gauge);
    void endProgress();

    CliOptions options_;
    const CliCommand *command_ = nullptr;
    QTextStream &out_;
    QTextStream &err_;
    // Every write the drive acknowledges is kept there, as the window keeps it; declared
    // before the session, which writes its last rows when it goes.
    Journal journal_;
    std::unique_ptr<DriveSession> session_;
    LineGate *gate_ = nullptr; // the session's port
    ParameterImage fileImage_;
    bool progressShown_ = false;
    int lastGauge_ = -1;
    bool terminal_ = false; // standard error is a terminal: a bar instead of lines

    // The stop signal, once one came.
    int signal_ = 0;
    bool stoppedInRecord_ = false; // it came while a record was under way
    bool portClosedByStop_ = false;
    Ending ending_;
    bool recordOpen_ = false;

    // The record under way.
    QString subject_; // what the messages are about when not the drive (the port at its opening)
    int slave_ = 0;
    ExitStatus status_ = ExitStatus::Success;
    ExitStatus worst_ = ExitStatus::Success;
    std::optional<CliRecord> record_;
    QStringList messages_;
};
