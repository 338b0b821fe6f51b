/*
 * Carries out one parsed command and returns its exit status. run() answers the commands that need
 * no drive directly; the others pass checkBeforeOpening and openPort, then go drive by drive, with
 * beginRecord and endRecord around the method runEveryDrive picks, or once for a scan. Requests go
 * out through session_ and their replies arrive as signals, so the commands wait in settle() or in
 * a local event loop. fail() gathers messages and the worst status of the current record in
 * messages_ and status_, and endRecord merges that into worst_. interrupt() ends a run through the
 * handler the current command has set, or else by closing the gate on the line.
 */
#include "cli/CliRun.h"

#include "SimulatedDrivePort.h"
#include "cli/CliNames.h"
#include "cli/LineGate.h"
#include "cli/ScaledWatchdog.h"
#include "commands/BusScan.h"
#include "commands/Compare.h"
#include "commands/DownloadChecks.h"
#include "commands/JournalRows.h"
#include "commands/ParameterFile.h"
#include "commands/ParameterRows.h"
#include "link/PortScan.h"
#include "link/QtSerialPort.h"
#include "monitor/MonitorCsv.h"
#include "params/Conversions.h"
#include "params/WholeFile.h"
#include "session/SpeedTuning.h"
#include "session/FrequencyRunText.h"
#include "session/FrequencyTest.h"

#include "ProgramVersion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <map>
#include <unistd.h>

namespace {

struct RunText {
    Q_DECLARE_TR_FUNCTIONS(CliRun)
};

QString hex(quint16 value) { return QStringLiteral("0x") + HexForm(value); }

// The registers a full read brings: the rows that read shows.
bool fullyRead(const ParameterRow &row) { return row.reg + row.words - 1 < RegFirst + FullReadCount; }

// A signal without a name here appears as its number, so the message still says what ended the
// run.
QString signalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QString::number(signal);
    }
}

// The one value a name means for get and set; the reason otherwise.
const NamedValue *namedValue(const QString &name, QString &refusal)
{
    // Returns null exactly when refusal was filled in; on a single match refusal is left as the
    // caller had it. checkBeforeOpening has already turned down names that fail here, which is why
    // getCommand and setCommand use the pointer without a test.
    const QList<const NamedValue *> found = findNamed(name);
    if (found.isEmpty())
        refusal = RunText::tr("没有名为 '%1' 的参数").arg(name);
    else if (found.size() > 1)
        refusal = RunText::tr("'%1' 指多个参数").arg(name);
    return found.size() == 1 ? found.front() : nullptr;
}

} // namespace

// The command is looked up in options_, because the parameter has been moved from by then; this
// needs options_ to be declared before command_ in the class. The streams are kept by reference
// and must outlive the run. The terminal test looks at standard error, where the progress is
// written.
CliRun::CliRun(CliOptions options, QTextStream &out, QTextStream &err)
    : options_(std::move(options))
    , command_(findCliCommand(options_.command))
    , out_(out)
    , err_(err)
    , terminal_(isatty(STDERR_FILENO) == 1)
{
}

CliRun::~CliRun() = default;

// ---- Output ----

void CliRun::result(const QString &line)
{
    // With --json, standard output carries the records and nothing else, so the text lines are
    // dropped as they are with --quiet.
    if (options_.json || options_.quiet)
        return;
    endProgress();
    out_ << line << '\n';
    out_.flush();
}

// The one way a message reaches both the user and the record. It does not end anything: callers
// return on their own, and may call it several times to report several faults.
void CliRun::fail(ExitStatus status, const QString &message)
{
    status_ = worse(status_, status);
    messages_ << message;
    endProgress();
    // The subject is the port's name while the port is being opened, after that the drive's
    // address, and nothing when neither is set, as in a scan.
    const QString subject = !subject_.isEmpty() ? subject_ : slave_ > 0 ? RunText::tr("站号 %1").arg(slave_) : QString();
    const QString prefix = subject.isEmpty() ? QStringLiteral("espconfig-cli: ")
                                             : QStringLiteral("espconfig-cli: %1: ").arg(subject);
    QString text = message;
    // Continuation lines are indented so that a message of several lines reads as one entry. The
    // change is made on a copy; messages_ keeps the text as it came.
    err_ << prefix << text.replace(QLatin1Char('\n'), QStringLiteral("\n  ")) << '\n';
    err_.flush();
}

void CliRun::progress(int gauge)
{
    if (options_.quiet || gauge == lastGauge_)
        return;
    if (terminal_) {
        // Integer division fills the bar only at the very end: 50 gives 15 of 30 marks, 99 gives
        // 29, 100 gives 30. The carriage return redraws it in place, without ending the line.
        const int filled = gauge * 30 / 100;
        err_ << QStringLiteral("\r[%1%2] %3%").arg(QString(filled, QLatin1Char('#')), QString(30 - filled, QLatin1Char(' ')))
                    .arg(gauge, 3);
        // Tells endProgress that the cursor still stands at the end of the bar.
        progressShown_ = true;
    } else if (gauge == 0 || gauge == 100 || gauge / 25 != lastGauge_ / 25) {
        // Without a terminal a line is written at 0, at 100 and when a quarter is crossed: 24 to
        // 26 prints, 26 to 49 does not. This keeps a log file short.
        const QString who = slave_ > 0 ? RunText::tr("站号 %1").arg(slave_) : options_.command;
        err_ << RunText::tr("%1：%2%").arg(who).arg(gauge) << '\n';
    }
    err_.flush();
    // Updated even when nothing was printed, so the next quarter is judged against the last gauge
    // seen, not the last one shown.
    lastGauge_ = gauge;
}

// Must come before other text goes to the terminal, or that text would continue on the bar's line.
// Calling it again without a new bar does nothing.
void CliRun::endProgress()
{
    if (progressShown_) {
        err_ << '\n';
        err_.flush();
        progressShown_ = false;
    }
}

// ---- Records ----

void CliRun::beginRecord(std::optional<int> slave)
{
    // Zero stands for "no single drive"; fail and progress test for it before naming an address.
    slave_ = slave.value_or(0);
    // The status starts afresh for this drive. What earlier drives ended with is already in
    // worst_.
    status_ = ExitStatus::Success;
    messages_.clear();
    // No gauge is -1, so the first progress(0) counts as a change and is shown.
    lastGauge_ = -1;
    // Constructed in place because CliRecord holds a reference and so cannot be assigned to.
    record_.emplace(*command_, options_.port, slave);
    ending_ = {};
    stoppedInRecord_ = false;
    // interrupt copies this flag, so endRecord can tell a signal that hit this record from one
    // that came between two records.
    recordOpen_ = true;
}

// Adds the note of an interruption, merges the status into worst_ and prints the record. The name,
// when given, replaces the status's own name in the record.
void CliRun::endRecord(const QString &name)
{
    endProgress();
    recordOpen_ = false;
    // Comes before the status is merged and the record printed, so that both include the
    // interruption. An ending marked normal, like that of a recording, adds no message and no
    // error status.
    if (stoppedInRecord_ && !ending_.normal)
        fail(interruptedBy(signal_), RunText::tr("已被 %1 中断").arg(signalName(signal_)));
    worst_ = worse(worst_, status_);
    if (options_.json) {
        out_ << QJsonDocument(record_->finish(status_, messages_, name)).toJson(QJsonDocument::Compact) << '\n';
        out_.flush();
    }
    // Drops the command's stop handler, which may refer to objects that lived in the command's
    // method.
    ending_ = {};
}

// Used when the run fails before any drive is reached: a script that asked for three drives still
// reads three records, each with the same status and messages.
void CliRun::recordEveryDrive(ExitStatus status, const QStringList &messages, const QString &name)
{
    // Merged before the test for --json, since run() returns worst_ in text mode too.
    worst_ = worse(worst_, status);
    if (!options_.json)
        return;
    const QList<std::optional<int>> records = [&] {
        QList<std::optional<int>> list;
        // A command that addresses no single drive gets one record with a null slave, whatever
        // --slave says.
        if (!command_->perDrive)
            list << std::nullopt;
        else
            for (const int slave : options_.slaves)
                list << slave;
        return list;
    }();
    for (const std::optional<int> &slave : records) {
        const CliRecord record(*command_, options_.port, slave);
        out_ << QJsonDocument(record.finish(status, messages, name)).toJson(QJsonDocument::Compact) << '\n';
    }
    out_.flush();
}

QString CliRun::driveFile(const QString &file) const { return driveFile(file, slave_); }

// Gives each drive of a list its own file, so that they do not overwrite one another: for slave 3,
// "out/params.esp" becomes "out/params-3.esp" and "params" becomes "params-3". With a single drive
// the name stays as typed.
QString CliRun::driveFile(const QString &file, int slave) const
{
    if (options_.slaves.size() <= 1 || !command_->perDrive)
        return file;
    // completeBaseName runs up to the last dot, so "a.b.esp" becomes "a.b-3.esp".
    const QFileInfo info(file);
    const QString name = info.suffix().isEmpty()
        ? QStringLiteral("%1-%2").arg(info.completeBaseName()).arg(slave)
        : QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(slave).arg(info.suffix());
    // A plain name stays plain; QFileInfo's directory for it is ".", and filePath would turn it
    // into "./params-3.esp".
    return file.contains(QLatin1Char('/')) ? info.dir().filePath(name) : name;
}

// ---- The run ----

void CliRun::interrupt(int signal)
{
    // The first signal counts. signal_ gives the messages and the exit status their name, and the
    // stop under way must not be started twice.
    if (signal_ != 0)
        return;
    signal_ = signal;
    stoppedInRecord_ = recordOpen_;
    // A command that has to leave the drive in order, or finish a file, sets its own way to stop.
    // It replaces the closing of the gate below, so requests can still go out while it winds down.
    if (ending_.stop) {
        ending_.stop();
        return;
    }
    // Nothing goes out after the request that is out: at the first frame held back
    // the port closes, which ends whatever waits, and the drive's run with it.
    if (gate_)
        gate_->close([this] {
            // Queued, so that the port closes from the event loop and not from inside the gate's
            // callback, where the code holding the frame is still running. With this as the
            // context object, the call is dropped if the run is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (session_ && session_->portIsOpen()) {
                        // Set before closePort, because closing may itself raise messages, and the
                        // handler connected in openPort drops them once this is true.
                        portClosedByStop_ = true;
                        session_->closePort();
                    }
                },
                Qt::QueuedConnection);
        });
}

// Returns the worst status over the records. Listing names, listing ports and printing the journal
// come first because they need no session; everything after them uses session_.
ExitStatus CliRun::run()
{
    if (!command_)
        return ExitStatus::UsageOrFile; // the parser lets no such command through
    if (options_.list)
        return listSettable();
    if (options_.command == QLatin1String("ports"))
        return listPorts();
    if (options_.command == QLatin1String("journal"))
        return printJournal();

    // The short circuit keeps the port closed when a check has failed. Either way the drives of
    // the list get their records, with the messages gathered so far.
    if (!checkBeforeOpening() || !openPort()) {
        recordEveryDrive(status_, messages_);
        return worst_;
    }
    if (command_->perDrive) {
        runEveryDrive();
    } else {
        beginRecord(std::nullopt);
        scanCommand();
        endRecord();
    }
    if (session_->portIsOpen())
        session_->closePort();
    return worst_;
}

// Collects every fault it finds before it answers, so the user can correct them in one go. Nothing
// has been sent at this point.
bool CliRun::checkBeforeOpening()
{
    // The window's own check of a parameter file, before the port opens: nothing goes
    // out for a bad file.
    if (command_->readsParameterFile) {
        // Fills fileImage_, which download and compare use later, and returns the reason when it
        // cannot. The file is the command's first argument, so a command with readsParameterFile
        // must require at least one.
        const QString failure = readParameterFile(fileImage_, options_.arguments.front());
        if (!failure.isEmpty())
            fail(ExitStatus::UsageOrFile, failure);
    }
    // Output goes only to a regular file or a new one, never over a device.
    for (const QString &option : command_->outputOptions) {
        const QString file = options_.outputOf(option);
        if (file.isEmpty())
            continue;
        // Each drive's own file name is tested, since with a list driveFile gives as many names as
        // there are drives: one of them may be refused while the others are fine.
        for (const int slave : options_.slaves) {
            const QString path = driveFile(file, slave);
            if (const QString refusal = outputFileRefusal(path); !refusal.isEmpty())
                fail(ExitStatus::UsageOrFile, RunText::tr("%1 无法写入：%2").arg(QDir::toNativeSeparators(path), refusal));
        }
    }
    // The names get and set are given, all of them before the first request.
    const bool set = options_.command == QLatin1String("set");
    if (set || options_.command == QLatin1String("get")) {
        for (const QString &argument : options_.arguments) {
            // setCommand cuts and trims the name in the same way; the two must agree, because
            // setCommand relies on the name having been found here.
            const QString name = set ? argument.section(QLatin1Char('='), 0, 0).trimmed() : argument;
            QString refusal;
            const NamedValue *value = namedValue(name, refusal);
            // These two refusals concern set alone; get may read a value that cannot be written.
            if (value && set && value->readOnly())
                refusal = RunText::tr("'%1' 是只读的：它由驱动器报告").arg(name);
            else if (value && set && value->setter == NamedValue::Setter::None)
                refusal = RunText::tr("set 不设置 '%1'（set --list 列出它设置的名称）").arg(name);
            if (!refusal.isEmpty())
                fail(ExitStatus::UsageOrFile, QStringLiteral("%1: %2").arg(options_.command, refusal));
        }
    }
    // fail is what changes the status from Success, so this asks whether any check above has
    // objected.
    return status_ == ExitStatus::Success;
}

// Builds the chain of ports, connects the session's signals and opens the port. It returns false,
// with a failing status set, when the port is not open afterwards.
bool CliRun::openPort()
{
    // The built-in simulated drive keeps its EEPROM where the window's does.
    const QString store = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                              .filePath(QStringLiteral("simulated-drive.esp"));
    // The gate is outermost, so what the session writes passes through it before it reaches the
    // simulated or the real port. That is how interrupt can hold back the next frame.
    auto gate = std::make_unique<LineGate>(
        std::make_unique<SimulatedDrivePort>(std::make_unique<QtSerialPort>(), store));
    // A borrowed pointer, taken before ownership moves into the session. It is valid as long as
    // session_ lives.
    gate_ = gate.get();
    session_ = std::make_unique<DriveSession>(std::move(gate), std::make_unique<ScaledWatchdog>(options_.timeoutScale));
    // Connected before the port is opened, so that messages about the opening also reach fail and
    // set the status.
    connect(session_.get(), &DriveSession::messageRequested, this, [this](const Notice &notice) {
        // Once a stop has closed the port, what the session says of it is no news.
        if (!portClosedByStop_)
            fail(statusOf(notice.kind), notice.text);
    });
    connect(session_.get(), &DriveSession::gaugeChanged, this, &CliRun::progress);
    connect(session_.get(), &DriveSession::fullReadApplied, this, [this] {
        // Until the first beginRecord there is no record to fill.
        if (record_)
            record_->setDrive(session_->image().word(RegDriveType), session_->image().word(RegRevision));
    });
    // A journal that cannot be opened leaves the command working, as in the window.
    if (journal_.open(Journal::defaultPath()))
        session_->setJournal(&journal_);
    session_->setWriteSource(QStringLiteral("命令行"));
    // A negative number means --retries was not given, and the link keeps its own limit.
    if (options_.retries >= 0)
        session_->link().setReadRetryLimit(options_.retries);

    // The first address is enough for the opening; runEveryDrive sets the right one before each
    // drive's command.
    session_->setTerminalNumberText(QString::number(options_.slaves.front()));
    session_->setChosenPortName(options_.port);
    session_->setChosenBaudText(QString::number(options_.baud));
    // What the opening says names the port: in a loop over ports it says which one failed.
    subject_ = options_.port;
    session_->openPort(options_.port, QString::number(options_.baud));
    subject_.clear();
    if (session_->portIsOpen())
        return true;
    // Ensures a failing status even if the session reported the trouble without a message.
    status_ = worse(status_, ExitStatus::PortFailed);
    return false;
}

// Runs the command once for each address, in the order given. A failure on one drive does not end
// the loop, and drives that can no longer be reached get a record saying so.
void CliRun::runEveryDrive()
{
    using Run = void (CliRun::*)();
    // The command's run for each drive. A new command's method goes here.
    static const std::map<QString, Run> runs = {
        {QStringLiteral("read"), &CliRun::readCommand},
        {QStringLiteral("get"), &CliRun::getCommand},
        {QStringLiteral("download"), &CliRun::downloadCommand},
        {QStringLiteral("compare"), &CliRun::compareCommand},
        {QStringLiteral("monitor"), &CliRun::monitorCommand},
        {QStringLiteral("freq"), &CliRun::freqCommand},
        {QStringLiteral("save-eeprom"), &CliRun::saveEepromCommand},
        {QStringLiteral("enable"), &CliRun::enableCommand},
        {QStringLiteral("disable"), &CliRun::disableCommand},
        {QStringLiteral("clear-alarms"), &CliRun::clearAlarmsCommand},
        {QStringLiteral("set"), &CliRun::setCommand},
        {QStringLiteral("tune"), &CliRun::tuneCommand},
    };
    // A per-drive command missing from the map makes at() throw std::out_of_range, so a new one
    // must be entered above.
    const Run runOnDrive = runs.at(options_.command);
    for (qsizetype i = 0; i < options_.slaves.size(); ++i) {
        const int slave = options_.slaves[i];
        // A signal during the port's opening is heard before the first request.
        QCoreApplication::processEvents();
        beginRecord(slave);
        // Tested after beginRecord, so the refusal lands in this drive's own record. Once a signal
        // has come or the port is closed, the remaining drives of the list end here too.
        if (stopped() || !session_->portIsOpen()) {
            // Every drive of the list has its answer: the run ended before this one.
            const ExitStatus why = stopped() ? interruptedBy(signal_) : ExitStatus::PortFailed;
            fail(why, stopped() ? RunText::tr("未尝试：运行已被 %1 中断").arg(signalName(signal_))
                                : RunText::tr("未尝试：串口已关闭"));
            endRecord(notTriedName());
            continue;
        }
        if (options_.slaves.size() > 1)
            result(QStringLiteral("# slave %1").arg(slave));
        // Has to precede the command: the session takes the address for its requests from this
        // text.
        session_->setTerminalNumberText(QString::number(slave));
        (this->*runOnDrive)();
        // Catches a port lost while the command ran. When a stop closed it, the interruption gives
        // the status instead.
        if (!session_->portIsOpen() && !portClosedByStop_)
            status_ = worse(status_, ExitStatus::PortFailed);
        endRecord();
    }
}

// Waits until the link has nothing outstanding or the port is closed. It runs an event loop, so
// replies, timeouts and the session's signals are handled meanwhile; a caller's local variables
// used by its callbacks must stay alive until it returns.
void CliRun::settle()
{
    QEventLoop loop;
    QTimer poll;
    // The state is polled every millisecond, and one test covers both ways out, an idle line and a
    // closed port.
    poll.setInterval(1);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (session_->link().lineIdle() || !session_->portIsOpen())
            loop.quit();
    });
    // Without this early return, a request that was finished or refused at once would still cost a
    // turn of the loop.
    if (session_->link().lineIdle() || !session_->portIsOpen())
        return;
    poll.start();
    loop.exec();
}

// ---- The drive's commands ----

bool CliRun::readDrive()
{
    // Whether the read succeeded is learnt from fullReadApplied, since an idle line alone does not
    // tell a reply from a failure.
    bool arrived = false;
    // The lambda writes to a local variable, so the connection must be cut before this method
    // returns; otherwise the next full read would write to a dead stack frame.
    const auto applied = connect(session_.get(), &DriveSession::fullReadApplied, this, [&] { arrived = true; });
    session_->readAll();
    settle();
    disconnect(applied);
    // A signal counts even if the reply did arrive: the caller must not go on to further requests.
    // endRecord reports the interruption.
    if (stopped())
        return false;
    if (!arrived) {
        // Ended without a word: the reply failed its CRC, which the window passes over.
        if (status_ == ExitStatus::Success)
            fail(ExitStatus::NoReply, RunText::tr("读取全部参数没有收到有效应答"));
        return false;
    }
    // The reply was good but the drive is of another type, so its registers must not be read with
    // this program's parameter rows. That is a difference in the drive, not a silence.
    if (!session_->lastReadSupported()) {
        fail(ExitStatus::Differs,
             RunText::tr("驱动器类型 %1 不是本程序支持的类型").arg(hex(session_->image().word(RegDriveType))));
        return false;
    }
    return true;
}

void CliRun::readCommand()
{
    if (!readDrive())
        return;
    const ParameterImage &image = session_->image();
    // The scale for speeds comes from the image just read, so it belongs to this drive and is
    // fetched again for the next.
    const quint16 k = shownSpeedScale(image);
    QJsonArray parameters;
    for (const ParameterRow &row : ParameterRows) {
        // Rows beyond the full read are skipped, because the image holds nothing fresh for them;
        // getCommand fetches those with a further request.
        if (!fullyRead(row))
            continue;
        const QString value = rowText(row, image, k);
        // addressText takes a ComparisonRow, so one is filled with just the register and its
        // length.
        ComparisonRow address;
        address.reg = row.reg;
        address.words = row.words;
        result(QStringList{addressText(address), rowCaption(row), value, rowUnit(row)}.join(QLatin1Char('\t')));
        parameters.append(QJsonObject{{QStringLiteral("register"), addressText(address)},
                                      {QStringLiteral("caption"), rowCaption(row)},
                                      {QStringLiteral("value"), value},
                                      {QStringLiteral("unit"), rowUnit(row)}});
    }
    // Stored before the file is written, so the record keeps the parameters even if saving fails.
    record_->set(QStringLiteral("parameters"), parameters);
    if (options_.output.isEmpty())
        return;
    const QString file = driveFile(options_.output);
    record_->set(QStringLiteral("file"), file);
    if (!session_->SaveParameterFile(file))
        status_ = worse(status_, ExitStatus::UsageOrFile);
}

void CliRun::getCommand()
{
    if (!readDrive())
        return;
    std::vector<const NamedValue *> values;
    bool segments = false; // the multi-speed values lie beyond the full read
    for (const QString &name : options_.arguments) {
        QString refusal;
        // Pushed in the order of the arguments, one for one, so the loop below can use the same
        // index for both lists.
        values.push_back(namedValue(name, refusal));
        // A row counts as read when its last register, reg + words - 1, lies inside the full read.
        // A two-word value that straddles the end needs the second request.
        segments = segments || !fullyRead(*values.back()->row);
    }
    if (segments) {
        // The callback is empty because settle waits for the end and a failure shows in status_.
        session_->readSegments([] {});
        settle();
        if (stopped() || status_ != ExitStatus::Success)
            return;
    }
    const ParameterImage &image = session_->image();
    QJsonArray list;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const ParameterRow &row = *values[i]->row;
        // The text a value is shown with is made by the same functions as in readCommand, so get
        // and read print a parameter alike.
        const QString value = rowText(row, image, shownSpeedScale(image));
        result(QStringList{options_.arguments[qsizetype(i)], rowCaption(row), value, rowUnit(row)}.join(QLatin1Char('\t')));
        list.append(QJsonObject{{QStringLiteral("name"), options_.arguments[qsizetype(i)]},
                                {QStringLiteral("caption"), rowCaption(row)},
                                {QStringLiteral("value"), value},
                                {QStringLiteral("unit"), rowUnit(row)}});
    }
    record_->set(QStringLiteral("values"), list);
}

void CliRun::downloadCommand()
{
    const QString fileName = options_.arguments.front();
    record_->set(QStringLiteral("file"), fileName);
    // Recorded before the drive is read, so the record says it was a dry run even if the read
    // fails.
    record_->set(QStringLiteral("dryRun"), options_.dryRun);
    // The drive is read first: the file is checked against it, and its current-limit
    // class decides the limits.
    if (!readDrive())
        return;
    const ParameterImage drive = session_->image();
    // From here on the record shows 0 for nothing written, where null means the drive was never
    // read.
    record_->set(QStringLiteral("written"), 0);
    // The file itself was found readable before the port opened; this check needs the drive's type
    // and current-limit class, so it is repeated for each drive.
    if (const DownloadRefusal refused = checkDownload(fileImage_, drive.word(RegDriveType), drive.currentLimitClass())) {
        fail(ExitStatus::UsageOrFile, refused.text);
        return;
    }
    // Lists the settings in which the file and an image of the drive differ. With report false
    // they are printed as plain results, for a dry run; with report true each one goes through
    // fail, which makes the status Differs. The JSON list is the same in both cases.
    const auto differences = [&](const ParameterImage &now, bool report) {
        QJsonArray list;
        for (const ComparisonRow &row : compareWithDrive(fileName, fileImage_, now).rows) {
            if (!row.differs)
                continue;
            list.append(QJsonObject{{QStringLiteral("register"), addressText(row)},
                                    {QStringLiteral("caption"), row.caption},
                                    {QStringLiteral("file"), row.fileValue},
                                    {QStringLiteral("drive"), row.driveValue}});
            if (report)
                fail(ExitStatus::Differs, RunText::tr("校验：%1 %2：文件 %3，驱动器 %4 %5")
                                              .arg(addressText(row), row.caption, row.fileValue, row.driveValue, row.unit)
                                              .trimmed());
            else
                result(QStringList{addressText(row), row.caption, row.fileValue, row.driveValue, row.unit}.join(
                    QLatin1Char('\t')));
        }
        return list;
    };
    if (options_.dryRun) {
        // What the download would change: the rows compare shows, the file's value
        // beside the drive's.
        const QJsonArray changes = differences(drive, false);
        record_->set(QStringLiteral("differences"), changes);
        result(QStringLiteral("dry run: %1 settings would change, nothing written").arg(changes.size()));
        return;
    }
    // From here the session's image holds the file, no longer what was read from the drive.
    if (!session_->loadParameterFile(fileName)) {
        status_ = worse(status_, ExitStatus::UsageOrFile);
        return;
    }
    fileImage_ = session_->image(); // what goes out, as the tools page compares it
    bool readBack = false;
    bool allWritten = false; // the last row's echo sends the read back, with the gauge full
    // Connected after readDrive has finished, so the full read it notices is the one that follows
    // the download.
    const auto applied = connect(session_.get(), &DriveSession::fullReadApplied, this, [&] { readBack = true; });
    const auto gauge = connect(session_.get(), &DriveSession::gaugeChanged, this, [&](int value) {
        allWritten = allWritten || value == Download::GaugeMaximum;
    });
    session_->startDownload();
    settle();
    disconnect(applied);
    disconnect(gauge);
    // The flag decides first: once the gauge has been full, all rows count as written, whatever
    // the download's own counter says by then.
    const int written = allWritten ? DownloadRows : session_->download().rowsAcknowledged();
    record_->set(QStringLiteral("written"), written);
    // A signal that came after the read back had arrived does not land here: the download is
    // complete and can still be verified.
    if (stopped() && !readBack) {
        // Two notes, because the drive is left in two different states: partly written, or fully
        // written but not checked.
        fail(interruptedBy(signal_), written < DownloadRows ? session_->download().interruptionNote()
                                                            : RunText::tr("已写入 %1/%1 项，回读与校验未进行").arg(DownloadRows));
        return;
    }
    // A message from the session has already explained the failure, so nothing is added.
    if (status_ != ExitStatus::Success)
        return;
    if (!readBack) { // the read back ended without a word: its reply failed its CRC
        fail(ExitStatus::NoReply, RunText::tr("下载后回读没有收到有效应答"));
        return;
    }
    result(QStringLiteral("downloaded %1/%2").arg(DownloadRows).arg(DownloadRows));
    // --save-eeprom alone also leads to the comparison below: settings are made permanent only
    // after they were found equal to the file.
    if (!options_.verify && !options_.saveEeprom)
        return;

    // The download ends with a full read: what the drive holds now, against what went out.
    const QJsonArray differing = differences(session_->image(), true);
    record_->set(QStringLiteral("verified"), differing.isEmpty());
    record_->set(QStringLiteral("differences"), differing);
    // The differences were already reported one by one, and a drive that does not match must not
    // save its settings.
    if (!differing.isEmpty())
        return;
    result(QStringLiteral("verified"));
    // The read back was the request out when a signal came: the verify needs no
    // request, the save is one more and does not go.
    if (options_.saveEeprom && !stopped())
        saveEepromCommand();
}

void CliRun::compareCommand()
{
    const QString fileName = options_.arguments.front();
    record_->set(QStringLiteral("file"), fileName);
    if (!readDrive())
        return;
    const Comparison comparison = compareWithDrive(fileName, fileImage_, session_->image());
    QJsonArray rows;
    for (const ComparisonRow &row : comparison.rows) {
        // Equal rows and rows that were not compared are shown only with --all.
        if (!row.differs && !options_.all)
            continue;
        // "-" marks a row that was left out of the comparison, "*" one that differs, and an empty
        // mark one that is equal. The first test has to come first, so that such a row never
        // passes for equal.
        const QString mark = !row.compared ? QStringLiteral("-") : row.differs ? QStringLiteral("*") : QString();
        result(QStringList{addressText(row), row.caption, row.fileValue, row.driveValue, row.unit, mark}.join(
            QLatin1Char('\t')));
        rows.append(QJsonObject{{QStringLiteral("register"), addressText(row)},
                                {QStringLiteral("caption"), row.caption},
                                {QStringLiteral("file"), row.fileValue},
                                {QStringLiteral("drive"), row.driveValue},
                                {QStringLiteral("unit"), row.unit},
                                {QStringLiteral("compared"), row.compared},
                                {QStringLiteral("differs"), row.differs}});
    }
    result(QStringLiteral("differences: %1").arg(comparison.differences));
    record_->set(QStringLiteral("rows"), rows);
    record_->set(QStringLiteral("differences"), comparison.differences);
    // The status is raised without a message, since a difference is the answer asked for and the
    // rows already show it.
    if (comparison.differences > 0)
        status_ = worse(status_, ExitStatus::Differs);
    if (!options_.csv.isEmpty()) {
        const QString csv = driveFile(options_.csv);
        record_->set(QStringLiteral("csv"), csv);
        // The whole comparison goes to the file, including the rows that were not printed for lack
        // of --all.
        if (const QString failure = saveComparisonCsv(comparison, csv); !failure.isEmpty())
            fail(ExitStatus::UsageOrFile, failure);
    }
}

void CliRun::driveCommand(DriveCommand command)
{
    // No message before the link is idle again: the drive echoed the write (and the
    // enable's read that follows it came back).
    session_->sendCommand(command);
    settle();
    // Without a message from the session the drive accepted the command. After a signal nothing is
    // claimed, because the frame may have been held back.
    if (status_ == ExitStatus::Success && !stopped())
        result(QStringLiteral("done"));
}

void CliRun::enableCommand() { driveCommand(DriveCommand::SoftwareEnable); }
void CliRun::disableCommand() { driveCommand(DriveCommand::SoftwareDisable); }
void CliRun::clearAlarmsCommand() { driveCommand(DriveCommand::ClearAlarms); }

// Also called at the end of downloadCommand, so both commands must declare "saved" among their
// record keys, or the record throws.
void CliRun::saveEepromCommand()
{
    bool acknowledged = false;
    // The callback writes to a local variable, which settle below keeps alive until the line is
    // idle. When the request is not accepted, "saved" stays null.
    if (!session_->saveEeprom([&](bool ok) { acknowledged = ok; }))
        return;
    settle();
    record_->set(QStringLiteral("saved"), acknowledged);
    // Three outcomes: acknowledged; not acknowledged with the reason already told or a signal
    // received; and silence, which gets its message here.
    if (acknowledged)
        result(QStringLiteral("saved to EEPROM"));
    else if (status_ == ExitStatus::Success && !stopped())
        fail(ExitStatus::NoReply, QCoreApplication::translate("ModbusLink", "通信超时"));
}

void CliRun::setCommand()
{
    // The window's limits and conversions need the drive's class and K, and the modes
    // it offers: read first, then every value checked before the first write.
    if (!readDrive())
        return;
    std::vector<PlannedWrite> writes;
    for (const QString &pair : options_.arguments) {
        const QString name = pair.section(QLatin1Char('='), 0, 0).trimmed();
        // Section 1 onwards keeps any further equals signs in the value instead of cutting it
        // short.
        const QString text = pair.section(QLatin1Char('='), 1);
        QString refusal;
        const NamedValue *value = namedValue(name, refusal);
        // Caught for each pair, so all the wrong values are reported together. The test after the
        // loop then returns before the first write, and the drive is never left half set because
        // of a typing mistake.
        try {
            writes.push_back(planWrite(*value, text, session_->image(), session_->modeSelector()));
        } catch (const ReportedError &error) {
            fail(ExitStatus::UsageOrFile, QStringLiteral("set: %1=%2: %3").arg(name, text, error.message()));
        }
    }
    if (status_ != ExitStatus::Success)
        return;
    for (const PlannedWrite &write : writes) {
        const NamedValue &value = *write.value;
        // How a value is written depends on what it is; the session has a separate method for each
        // kind. planWrite has prepared text or item accordingly.
        switch (value.setter) {
        case NamedValue::Setter::EntryField:
            session_->enterField(*value.field, write.text);
            break;
        case NamedValue::Setter::InternalSpeed:
            session_->writeField(ModeField{ModeField::Speed, RegInternalSpeed}, write.text);
            break;
        case NamedValue::Setter::InputMode:
            session_->chooseInputMode(write.item);
            break;
        case NamedValue::Setter::Polarity:
            session_->choosePolarity(value.polarity, write.item);
            break;
        // Such names were refused in checkBeforeOpening; the case completes the switch.
        case NamedValue::Setter::None:
            break;
        }
        // One write at a time, so that a failure can be pinned to its write and the ones after it
        // are held back. Those before it stay written.
        settle();
        // The drive refused or did not answer: what follows is not sent.
        if (stopped() || !session_->portIsOpen() || status_ != ExitStatus::Success)
            return;
    }
    // Read again so that the values shown are what the drive now holds, not what was typed. The
    // record keeps both, as "typed" and "value".
    if (!readDrive())
        return;
    QJsonArray values;
    for (const PlannedWrite &write : writes) {
        const ParameterRow &row = *write.value->row;
        const QString shown = rowText(row, session_->image(), shownSpeedScale(session_->image()));
        result(QStringList{write.value->shownName(), rowCaption(row), shown}.join(QLatin1Char('\t')));
        values.append(QJsonObject{{QStringLiteral("name"), write.value->shownName()},
                                  {QStringLiteral("caption"), rowCaption(row)},
                                  {QStringLiteral("typed"), write.text},
                                  {QStringLiteral("value"), shown},
                                  {QStringLiteral("unit"), rowUnit(row)}});
    }
    record_->set(QStringLiteral("values"), values);
}

void CliRun::monitorCommand()
{
    // Recorded before the drive is read, so a failed run still names the file it was meant for.
    const QString file = driveFile(options_.csv);
    record_->set(QStringLiteral("file"), file);
    if (!readDrive())
        return;
    CsvMeta meta;
    meta.program = QStringLiteral(ESP_PROGRAM_NAME "-cli " ESP_VERSION);
    // The heading describes the port as the session opened it and the drive type as just read,
    // which is why it is filled after readDrive.
    meta.port = session_->port().commName();
    meta.baud = session_->port().baudRate();
    meta.slave = session_->slaveAddress();
    meta.driveType = HexForm(session_->image().word(RegDriveType));
    meta.start = QDateTime::currentDateTime();
    meta.period = options_.periodMs == 0 ? RunText::tr("最快") : RunText::tr("%1 ms").arg(options_.periodMs);
    CsvRecorder recorder;
    // Opened before the monitor starts, so a file that cannot be written costs no polling.
    if (const QString failure = recorder.open(file, meta); !failure.isEmpty()) {
        fail(ExitStatus::UsageOrFile, failure);
        return;
    }
    LiveMonitor &monitor = session_->monitor();
    QEventLoop loop;
    QString stopReason;
    const auto sampled = connect(&monitor, &LiveMonitor::sampleArrived, this, [&](const Sample &sample) {
        if (const QString failure = recorder.append(sample); !failure.isEmpty()) {
            fail(ExitStatus::UsageOrFile, failure);
            // The first failed write ends the recording. The monitor's stopped signal then ends
            // the event loop, as with any other end.
            session_->stopMonitor();
        }
    });
    // An empty reason means the stop was asked for, by the timer, a signal or a failed write. Any
    // other text is reported below as a missing reply.
    const auto ended = connect(&monitor, &LiveMonitor::stopped, &loop, [&](const QString &reason) {
        stopReason = reason;
        loop.quit();
    });
    // Ctrl+C or SIGTERM is the recording's ordinary end: the file is complete.
    setEnding({[this] { session_->stopMonitor(); }, true});
    QTimer end;
    end.setSingleShot(true);
    connect(&end, &QTimer::timeout, this, [this] { session_->stopMonitor(); });
    // Started after the connections are made, so neither the first sample nor an immediate stop is
    // missed.
    if (!session_->startMonitor(options_.periodMs)) {
        disconnect(sampled);
        disconnect(ended);
        return;
    }
    // The time runs from the start of the monitor, so reading the drive beforehand takes nothing
    // from it.
    end.start(int(options_.seconds * 1000));
    if (!options_.quiet)
        err_ << RunText::tr("站号 %1：正在记录到 %2，共 %3 秒（Ctrl+C 结束）").arg(slave_).arg(file).arg(options_.seconds)
             << '\n';
    err_.flush();
    // If the monitor has stopped already, its quit came before exec and had no effect; entering
    // the loop then would wait for ever.
    if (!stopped() && monitor.isRunning())
        loop.exec();
    // Cut before the recorder is closed, so that no late sample is appended to a finished file.
    disconnect(sampled);
    disconnect(ended);
    // Misses in a row stopped it: the drive went silent or kept refusing.
    if (!stopReason.isEmpty())
        fail(ExitStatus::NoReply, stopReason);
    // Checked because the last samples may fail to reach the disk only now.
    if (const QString failure = recorder.close(); !failure.isEmpty())
        fail(ExitStatus::UsageOrFile, failure);
    // The last poll may still be out; its answer must not run into the next drive's first request.
    settle();
    record_->set(QStringLiteral("samples"), qint64(monitor.samples()));
    record_->set(QStringLiteral("missed"), qint64(monitor.missed()));
    record_->set(QStringLiteral("stopped"), stopped());
    result(QStringLiteral("%1 samples, %2 missed, in %3").arg(monitor.samples()).arg(monitor.missed()).arg(file));
}

namespace {

// An absent figure becomes null, which a reader can tell from a measured 0.
QJsonValue figureOrNull(const std::optional<double> &value) { return value ? QJsonValue(*value) : QJsonValue(); }

QJsonObject tuningRunJson(const TuningRun &run)
{
    // The three measured figures start as null, so a run without figures has the same keys as one
    // with them.
    QJsonObject object{{QStringLiteral("identification"), run.identification},
                       {QStringLiteral("stepRpm"), run.stepRpm},
                       {QStringLiteral("vp"), run.gains.vp},
                       {QStringLiteral("vi"), run.gains.vi},
                       {QStringLiteral("met"), run.met},
                       {QStringLiteral("riseMs"), QJsonValue()},
                       {QStringLiteral("overshootPercent"), QJsonValue()},
                       {QStringLiteral("settlingMs"), QJsonValue()}};
    if (run.figures) {
        object[QStringLiteral("riseMs")] = figureOrNull(run.figures->riseMs);
        object[QStringLiteral("overshootPercent")] = run.figures->overshootPercent;
        object[QStringLiteral("settlingMs")] = figureOrNull(run.figures->settlingMs);
    }
    return object;
}

QString tuningRunLine(std::size_t n, const TuningRun &run)
{
    // A figure that could not be determined is printed as "-".
    const auto ms = [](const std::optional<double> &v) { return v ? QString::number(*v, 'f', 1) + QStringLiteral(" ms") : QStringLiteral("-"); };
    QString line = QStringLiteral("run %1 (%2, step %3 rpm): Vp=%4 Vi=%5")
                       .arg(n)
                       .arg(run.identification ? QStringLiteral("identification") : QStringLiteral("proof"))
                       .arg(run.stepRpm)
                       .arg(run.gains.vp)
                       .arg(run.gains.vi);
    // Without figures the line ends after the gains. The ": " in front of this part and the one
    // after the step are also where tuneCommand cuts the line for its result.
    if (run.figures)
        line += QStringLiteral(": rise %1, overshoot %2 %, settling %3%4")
                    .arg(ms(run.figures->riseMs), QString::number(run.figures->overshootPercent, 'f', 1),
                         ms(run.figures->settlingMs), run.met ? QStringLiteral(", met") : QString());
    return line;
}

// Stopped and Silent share one name in the record; the status tells them apart, since tuneCommand
// gives NoReply for Silent.
QString outcomeName(SpeedTuning::Outcome outcome)
{
    switch (outcome) {
    case SpeedTuning::Outcome::Met: return QStringLiteral("met");
    case SpeedTuning::Outcome::NotMet: return QStringLiteral("not-met");
    case SpeedTuning::Outcome::NotIdentified: return QStringLiteral("not-identified");
    case SpeedTuning::Outcome::Unsafe: return QStringLiteral("unsafe");
    case SpeedTuning::Outcome::Stopped:
    case SpeedTuning::Outcome::Silent: return QStringLiteral("stopped");
    case SpeedTuning::Outcome::Cancelled: return QStringLiteral("cancelled");
    case SpeedTuning::Outcome::None: break;
    }
    return QStringLiteral("none");
}

} // namespace

// Runs the tuning on one drive, prints its runs as they finish and, with --apply, writes the gains
// it found. The tuning works through signals, so the method waits in an event loop and judges the
// outcome afterwards.
void CliRun::tuneCommand()
{
    if (!readDrive())
        return;
    TuningPlan plan;
    plan.speedRpm = options_.speedRpm;
    plan.stepRpm = options_.stepRpm;
    plan.target.riseMs = options_.riseMs;
    plan.target.overshootPercent = options_.overshootPercent;
    plan.maxRuns = options_.runs;
    record_->set(QStringLiteral("target"), QJsonObject{{QStringLiteral("riseMs"), options_.riseMs},
                                                       {QStringLiteral("overshootPercent"), options_.overshootPercent},
                                                       {QStringLiteral("speedRpm"), options_.speedRpm},
                                                       {QStringLiteral("stepRpm"), options_.stepRpm},
                                                       {QStringLiteral("runs"), options_.runs}});
    // False from the start, so a tuning that ends early says "not met" and "not applied" where
    // null would leave it open.
    record_->set(QStringLiteral("met"), false);
    record_->set(QStringLiteral("applied"), false);
    // Unasked, as every writing command of the command line: the user asked for the run.
    StepTest test(*session_);
    // Declared after the step test it uses, so it is destroyed first and never refers to one that
    // is gone.
    SpeedTuning tuning(*session_, test);
    QEventLoop loop;
    std::size_t printed = 0;
    bool identifiedShown = false;
    // Prints what is new since the last call. It is called on each change of state and once more
    // after the loop, and printed keeps a run from appearing twice: with 2 lines out and 3 runs
    // known, only the third is written.
    const auto report = [&] {
        if (!identifiedShown && tuning.identified()) {
            identifiedShown = true;
            result(QStringLiteral("identified: %1 rpm/s/A, load %2 A")
                       .arg(QString::number(tuning.identified()->accelerationPerAmpere, 'f', 1),
                            QString::number(tuning.identified()->loadAmps, 'f', 2)));
        }
        for (; printed < tuning.runs().size(); ++printed)
            result(tuningRunLine(printed + 1, tuning.runs()[printed]));
    };
    connect(&tuning, &SpeedTuning::stateChanged, this, report);
    // What it is doing, as the window's TuneStatus says it, on standard error.
    QString said;
    connect(&tuning, &SpeedTuning::stateChanged, this, [&] {
        // stateChanged can come without a new status text, so the last one is remembered and a
        // repetition is skipped.
        if (options_.quiet || tuning.status() == said || !tuning.isRunning())
            return;
        said = tuning.status();
        err_ << RunText::tr("站号 %1：%2").arg(slave_).arg(said) << '\n';
        err_.flush();
    });
    connect(&tuning, &SpeedTuning::finished, &loop, &QEventLoop::quit);
    // A signal ends the run under way as 停止 does: setpoint 0, then the drive's own
    // gains and the remembered values, their echoes waited for.
    setEnding({[&] { tuning.abort(RunText::tr("已被 %1 中断").arg(signalName(signal_))); }, false});
    // If the tuning is already over when start returns, finished has been emitted and the loop
    // would never be left.
    if (tuning.start(plan) && tuning.isRunning())
        loop.exec();
    // Shows what the last change brought, in case no stateChanged followed it.
    report();
    settle();

    QJsonArray runs;
    for (const TuningRun &run : tuning.runs())
        runs.append(tuningRunJson(run));
    // The runs are recorded whatever the outcome, so that a failed or interrupted tuning can still
    // be examined.
    record_->set(QStringLiteral("runs"), runs);
    record_->set(QStringLiteral("outcome"), outcomeName(tuning.outcome()));
    if (tuning.identified())
        record_->set(QStringLiteral("identified"),
                     QJsonObject{{QStringLiteral("accelerationPerAmpere"), tuning.identified()->accelerationPerAmpere},
                                 {QStringLiteral("loadAmps"), tuning.identified()->loadAmps}});
    if (const TuningRun *best = tuning.result()) {
        record_->set(QStringLiteral("result"), tuningRunJson(*best));
        // The run number means nothing here, so 0 is passed and the part up to the first ": " is
        // cut off: "run 0 (proof, step 200 rpm): Vp=..." leaves "Vp=...", with the later ": rise"
        // part intact.
        result(QStringLiteral("result: %1").arg(tuningRunLine(0, *best).section(QStringLiteral(": "), 1)));
    }
    const bool met = tuning.outcome() == SpeedTuning::Outcome::Met;
    record_->set(QStringLiteral("met"), met);
    // After a signal endRecord gives the reason, and after a message from the session it has been
    // given; the outcome's text would only repeat it.
    if (stopped() || status_ != ExitStatus::Success)
        return;
    switch (tuning.outcome()) {
    case SpeedTuning::Outcome::Met:
        break;
    case SpeedTuning::Outcome::Silent: // a step test whose polls went unanswered
        fail(ExitStatus::NoReply, tuning.status());
        return;
    // The drive answered but the target was not reached, so the status is Differs and not NoReply.
    // Returning here also keeps such gains from being applied.
    default:
        fail(ExitStatus::Differs, tuning.status());
        return;
    }
    if (!options_.apply)
        return;
    // The result's two gains, read back; a signal now waits for them.
    setEnding({[] {}, false});
    bool applied = false;
    QEventLoop applyLoop;
    // The callback ends the loop, so the loop is entered only when apply has accepted the request;
    // otherwise nothing would call quit.
    if (tuning.apply([&](bool ok) {
            applied = ok;
            applyLoop.quit();
        }))
        applyLoop.exec();
    settle();
    record_->set(QStringLiteral("applied"), applied);
    if (applied)
        result(QStringLiteral("applied: Vp=%1 Vi=%2 (not saved to EEPROM)").arg(tuning.result()->gains.vp).arg(tuning.result()->gains.vi));
    else if (status_ == ExitStatus::Success)
        fail(ExitStatus::Differs, tuning.status());
}

// Measures the frequency response and reports its points, the bandwidth and the note. Points
// gathered before an early end are still printed, recorded and written to the CSV file; the status
// tells that the run was cut short.
void CliRun::freqCommand()
{
    const QString file = options_.csv.isEmpty() ? QString() : driveFile(options_.csv);
    if (!file.isEmpty())
        record_->set(QStringLiteral("file"), file);
    if (!readDrive())
        return;
    FrequencyPlan plan;
    plan.fromHz = options_.fromHz;
    // Without --to the upper end depends on the baud rate, since a slower line carries fewer
    // samples per second.
    plan.toHz = options_.toHz > 0 ? options_.toHz : defaultToHz(options_.baud);
    plan.points = options_.points;
    plan.meanRpm = options_.meanRpm;
    plan.amplitudeRpm = options_.amplitudeRpm;
    // No question: the command line is the user's asking. What is refused is refused
    // before anything is written.
    FrequencyTest test(*session_);
    if (const QString refused = test.refusal(plan); !refused.isEmpty()) {
        fail(ExitStatus::UsageOrFile, refused);
        return;
    }
    QEventLoop loop;
    int done = 0;
    const int total = plan.points;
    // Counts the point before dividing, so the last one gives 100: with 12 points the third shows
    // 3 x 100 / 12 = 25. The parser demands at least 3 points, so the division is never by zero.
    connect(&test, &FrequencyTest::pointFinished, &loop, [&] { progress(++done * 100 / total); });
    connect(&test, &FrequencyTest::runFinished, &loop, &QEventLoop::quit);
    // A signal stops the run as 停止 does: setpoint 0, then the remembered values, and
    // the run's end is waited for.
    setEnding({[this, &test] { test.abort(RunText::tr("运行已被 %1 中断").arg(signalName(signal_))); }, false});
    if (!test.start(plan))
        return;
    // A run that has already ended has emitted runFinished, and waiting for it again would not
    // return.
    if (test.isRunning())
        loop.exec();
    // The test is over, so the handler that would abort it is taken away. A later signal closes
    // the gate instead.
    setEnding({});
    endProgress();
    settle();
    if (test.runs().empty())
        return;
    const FrequencyRun &run = test.runs().back();
    QJsonArray points;
    result(frequencyTableHeader().join(QLatin1Char('\t')));
    for (const FrequencyMeasurement &m : run.measurements) {
        const FrequencyPoint &p = m.point;
        result(frequencyTableRow(p).join(QLatin1Char('\t')));
        const bool measured = p.status == FrequencyPoint::Status::Measured;
        // A point that was not measured gets null for its figures, so that a reader does not take
        // a left-over number for a result. Its frequency and counts are kept.
        const auto number = [measured](double value) { return measured ? QJsonValue(value) : QJsonValue(); };
        points.append(QJsonObject{{QStringLiteral("hz"), p.hz},
                                  {QStringLiteral("measured"), measured},
                                  {QStringLiteral("gainDb"), number(p.gainDb)},
                                  {QStringLiteral("phaseDeg"), number(p.phaseDeg)},
                                  {QStringLiteral("coherence"), number(p.coherence)},
                                  {QStringLiteral("counts"), p.counts()}});
    }
    const QString bandwidth = bandwidthText(run.bandwidth);
    result(bandwidth);
    result(run.note);
    // Two separate questions: the bandwidth may lie outside the measured band, and the peak is
    // still known as long as there were points to find it in.
    const bool found = run.bandwidth.kind == Bandwidth::Kind::Found;
    const bool peak = run.bandwidth.kind != Bandwidth::Kind::NoPoints;
    record_->set(QStringLiteral("vp"), run.vp);
    record_->set(QStringLiteral("vi"), run.vi);
    record_->set(QStringLiteral("points"), points);
    record_->set(QStringLiteral("measured"), run.measured());
    record_->set(QStringLiteral("bandwidthHz"), found ? QJsonValue(run.bandwidth.hz) : QJsonValue());
    record_->set(QStringLiteral("bandwidth"), bandwidth);
    record_->set(QStringLiteral("peakDb"), peak ? QJsonValue(run.bandwidth.peakDb) : QJsonValue());
    record_->set(QStringLiteral("peakHz"), peak ? QJsonValue(run.bandwidth.peakHz) : QJsonValue());
    record_->set(QStringLiteral("samplesPerSecond"), run.sampleRate);
    record_->set(QStringLiteral("wireLimit"), run.wireLimit);
    record_->set(QStringLiteral("aborted"), run.aborted);
    record_->set(QStringLiteral("note"), run.note);
    if (!file.isEmpty())
        if (const QString failure = writeWholeFile(frequencyRunCsv(run), file); !failure.isEmpty())
            fail(ExitStatus::UsageOrFile, failure);
    // Ended early for the drive's sake (it would not settle, it refused, it went
    // silent): the drive did not do what was asked. The link's own messages have
    // said why already when it was the line.
    if (run.aborted && !stopped() && status_ == ExitStatus::Success)
        fail(ExitStatus::Differs, run.note);
}

// ---- Without a drive of its own ----

ExitStatus CliRun::printJournal()
{
    beginRecord(std::nullopt);
    // The record is already open, so a journal that cannot be opened still produces one, with the
    // reason in it.
    if (!journal_.open(Journal::defaultPath())) {
        fail(ExitStatus::UsageOrFile, RunText::tr("修改记录未启用：%1").arg(journal_.failure()));
        endRecord();
        return worst_;
    }
    JournalQuery query;
    // An invalid date, when --since was not given, sets no lower limit.
    query.since = options_.since;
    QJsonArray changes;
    for (const JournalChange &change : journal_.changes(query)) {
        // The drive at --port and --slave, whatever its type: a journal command reads
        // no drive, and the port and address are what the user names.
        if (!options_.all && (change.drive.port != options_.port || !options_.slaves.contains(change.drive.slave)))
            continue;
        changes.append(change.toJson());
        QStringList texts = journalRowTexts(change);
        // Port and address go in as the second column, after the first of the row's own texts,
        // because with --all the rows come from different drives.
        texts.insert(1, QStringLiteral("%1 #%2").arg(change.drive.port).arg(change.drive.slave));
        result(texts.join(QLatin1Char('\t')));
    }
    record_->set(QStringLiteral("changes"), changes);
    endRecord();
    return worst_;
}

ExitStatus CliRun::listPorts()
{
    beginRecord(std::nullopt);
    // As the window's list: the machine's ports that open or are held by another
    // program, adapters first, then SIM.
    QtSerialPort probe;
    QHash<QString, QString> descriptions;
    // systemPortCandidates fills the descriptions while it lists the candidates, and scanPorts
    // then keeps the names worth showing. A name without an entry gets an empty description below.
    const QStringList names = scanPorts(probe, systemPortCandidates(&descriptions));
    QJsonArray ports;
    for (const QString &name : names) {
        const QString description = descriptions.value(name);
        result(QStringLiteral("%1\t%2").arg(name, description));
        ports.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("description"), description}});
    }
    const QString simDescription = QStringLiteral("built-in simulated drive");
    // The simulated drive is appended and not probed, so the list has this entry even on a machine
    // without ports.
    result(QStringLiteral("%1\t%2").arg(SimulatedDrivePort::simName(), simDescription));
    ports.append(QJsonObject{{QStringLiteral("name"), SimulatedDrivePort::simName()},
                             {QStringLiteral("description"), simDescription}});
    record_->set(QStringLiteral("ports"), ports);
    endRecord();
    return worst_;
}

ExitStatus CliRun::listSettable()
{
    // What set takes: a reference, like --help, with no drive and no record.
    for (const QString &line : settableList())
        out_ << line << '\n';
    out_.flush();
    return ExitStatus::Success;
}

// Asks the addresses from --from to --to one after another and reports the drives found together
// with the addresses that answered wrongly. It uses the link directly, since no single drive is
// being addressed.
void CliRun::scanCommand()
{
    BusScan scan(session_->link());
    QEventLoop loop;
    ScanResult found;
    // Both ends count: 1 to 247 is 247 addresses. The parser refuses a --from above --to, so the
    // span is at least 1 and can be divided by.
    const int span = options_.to - options_.from + 1;
    // A signal ends the scan after the read that is out, with what was found listed.
    setEnding({[&scan] { scan.stop(); }, false});
    scan.start(
        options_.from, options_.to,
        [&](int address) { progress((address - options_.from) * 100 / span); },
        [&](const ScanResult &result) {
            // Copied, so that the result stays available after the callback and the loop have
            // ended.
            found = result;
            loop.quit();
        });
    if (scan.isRunning())
        loop.exec();
    // The addresses alone never reach 100: the last of 247 gives 246 x 100 / 247 = 99. The full
    // gauge is shown only when the scan was not stopped.
    if (!found.stopped)
        progress(100);
    endProgress();
    if (found.stopped && !options_.quiet)
        err_ << RunText::tr("扫描在地址 %1 之后停止").arg(found.lastAddress) << '\n';

    QJsonArray drives;
    for (const ScanHit &hit : found.drives) {
        // A drive may answer the first question but not the one for details. The text then shows
        // "?", the record null.
        const QString type = hit.detailRead ? hex(hit.driveType) : QStringLiteral("?");
        const QString revision = hit.detailRead ? hex(hit.revision) : QStringLiteral("?");
        result(QStringLiteral("%1\ttype %2\tclass %3\trevision %4")
                   .arg(hit.address)
                   .arg(type)
                   .arg(hit.currentLimitClass())
                   .arg(revision));
        QJsonObject drive{{QStringLiteral("address"), hit.address},
                          {QStringLiteral("identity"), hex(hit.identity)},
                          {QStringLiteral("class"), hit.currentLimitClass()},
                          {QStringLiteral("driveType"), hit.detailRead ? QJsonValue(type) : QJsonValue()},
                          {QStringLiteral("revision"), hit.detailRead ? QJsonValue(revision) : QJsonValue()}};
        drives.append(drive);
    }
    const auto addresses = [](const QList<int> &list) {
        QStringList texts;
        for (const int address : list)
            texts << QString::number(address);
        return texts.join(QLatin1Char(','));
    };
    // A garbled reply or a stranger's points at the wiring; a refusal at a drive.
    struct Fault {
        const char *name;
        // Refers to a list inside found, which outlives the table.
        const QList<int> &addresses;
        ExitStatus status;
    };
    // The names are the record's keys, so each must be among those the scan command declares.
    const Fault faults[] = {{"badCrc", found.badCrc, ExitStatus::NoReply},
                            {"exceptions", found.refused, ExitStatus::Differs},
                            {"otherAddress", found.otherAddress, ExitStatus::NoReply}};
    record_->set(QStringLiteral("from"), options_.from);
    record_->set(QStringLiteral("to"), options_.to);
    record_->set(QStringLiteral("drives"), drives);
    record_->set(QStringLiteral("complete"), found.complete);
    record_->set(QStringLiteral("stopped"), found.stopped);
    for (const Fault &fault : faults) {
        QJsonArray list;
        for (const int address : fault.addresses)
            list.append(address);
        // Set even when the list is empty, so after a scan the record has [] for "none" and not
        // null.
        record_->set(QLatin1String(fault.name), list);
        if (!fault.addresses.isEmpty()) {
            result(QStringLiteral("%1: %2 (%3)").arg(QLatin1String(fault.name)).arg(fault.addresses.size()).arg(addresses(fault.addresses)));
            // Raised without a message, as the line printed above already gives the addresses. One
            // faulty address is enough, even when other drives were found.
            status_ = worse(status_, fault.status);
        }
    }
    result(QStringLiteral("found: %1").arg(found.drives.size()));
    // Nothing on the line answered at all: no reply, unless the scan was cut short.
    if (!found.stopped && found.drives.isEmpty() && found.badCrc.isEmpty() && found.refused.isEmpty()
        && found.otherAddress.isEmpty())
        status_ = worse(status_, ExitStatus::NoReply);
    // A port that closed midway leaves addresses unasked, so the scan must not pass for a success
    // even if it found drives before that.
    if (!found.complete && !found.stopped) // the port went away midway
        status_ = worse(status_, ExitStatus::PortFailed);
}
