#include "cli/CliRun.h"

#include "SimulatedDrivePort.h"
#include "cli/ScaledWatchdog.h"
#include "commands/BusScan.h"
#include "commands/Compare.h"
#include "commands/JournalRows.h"
#include "commands/ParameterFile.h"
#include "commands/ParameterRows.h"
#include "link/PortScan.h"
#include "link/QtSerialPort.h"
#include "monitor/MonitorCsv.h"
#include "params/Conversions.h"
#include "params/ReadBack.h"
#include "params/WindowFields.h"

#include "ProgramVersion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace {

QString hex(quint16 value) { return QStringLiteral("0x") + HexForm(value); }

// The registers a full read brings: the rows that read shows.
bool fullyRead(const ParameterRow &row) { return row.reg + row.words - 1 < RegFirst + FullReadCount; }

// The entry field a set names: its object name, or the caption the windows give it.
const WindowField *entryField(const QString &name)
{
    for (const WindowField &field : WindowFields) {
        if (!field.keyFilter)
            continue;
        if (name == QLatin1String(field.controls.front()))
            return &field;
        for (const ParameterRow &row : ParameterRows)
            if (row.reg == field.reg && (name == rowCaption(row) || name == QString::fromUtf8(row.caption)))
                return &field;
    }
    return nullptr;
}

QString fieldCaption(const WindowField &field)
{
    for (const ParameterRow &row : ParameterRows)
        if (row.reg == field.reg)
            return rowCaption(row);
    return QLatin1String(field.controls.front());
}

} // namespace

CliRun::CliRun(CliOptions options, QTextStream &out, QTextStream &err)
    : options_(std::move(options))
    , out_(out)
    , err_(err)
    , terminal_(isatty(STDERR_FILENO) == 1)
{
}

CliRun::~CliRun() = default;

void CliRun::interrupt()
{
    interrupted_ = true;
    if (session_ && session_->monitor().isRunning())
        session_->stopMonitor();
    if (scan_)
        scan_->stop();
}

void CliRun::result(const QString &line)
{
    if (options_.json || options_.quiet)
        return;
    endProgress();
    out_ << line << '\n';
    out_.flush();
}

void CliRun::fail(ExitStatus status, const QString &message)
{
    status_ = worse(status_, status);
    messages_ << message;
    endProgress();
    const QString prefix = slave_ > 0 ? QStringLiteral("espconfig-cli: slave %1: ").arg(slave_)
                                      : QStringLiteral("espconfig-cli: ");
    QString text = message;
    err_ << prefix << text.replace(QLatin1Char('\n'), QStringLiteral("\n  ")) << '\n';
    err_.flush();
}

void CliRun::progress(int gauge)
{
    if (options_.quiet || gauge == lastGauge_)
        return;
    if (terminal_) {
        const int filled = gauge * 30 / 100;
        err_ << QStringLiteral("\r[%1%2] %3%").arg(QString(filled, QLatin1Char('#')), QString(30 - filled, QLatin1Char(' ')))
                    .arg(gauge, 3);
        progressShown_ = true;
    } else if (gauge == 0 || gauge == 100 || gauge / 25 != lastGauge_ / 25) {
        const QString who = slave_ > 0 ? QStringLiteral("slave %1").arg(slave_) : options_.command;
        err_ << QStringLiteral("%1: %2%").arg(who).arg(gauge) << '\n';
    }
    err_.flush();
    lastGauge_ = gauge;
}

void CliRun::endProgress()
{
    if (progressShown_) {
        err_ << '\n';
        err_.flush();
        progressShown_ = false;
    }
}

void CliRun::settle()
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (session_->link().lineIdle() || !session_->portIsOpen())
            loop.quit();
    });
    if (session_->link().lineIdle())
        return;
    poll.start();
    loop.exec();
}

ExitStatus CliRun::checkFiles()
{
    const QString &command = options_.command;
    if (command != QLatin1String("download") && command != QLatin1String("compare"))
        return ExitStatus::Success;
    // The window's own check, before the port opens: nothing goes out for a bad file.
    const QString failure = readParameterFile(fileImage_, options_.arguments.front());
    if (failure.isEmpty())
        return ExitStatus::Success;
    fail(ExitStatus::UsageOrFile, failure);
    return ExitStatus::UsageOrFile;
}

ExitStatus CliRun::run()
{
    if (options_.command == QLatin1String("ports"))
        return listPorts();
    if (options_.command == QLatin1String("journal"))
        return printJournal();
    if (const ExitStatus status = checkFiles(); status != ExitStatus::Success)
        return status;

    // The built-in simulated drive keeps its EEPROM where the window's does.
    const QString store = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                              .filePath(QStringLiteral("simulated-drive.esp"));
    session_ = std::make_unique<DriveSession>(std::make_unique<SimulatedDrivePort>(std::make_unique<QtSerialPort>(), store),
                                              std::make_unique<ScaledWatchdog>(options_.timeoutScale));
    connect(session_.get(), &DriveSession::messageRequested, this,
            [this](const QString &text) { fail(statusOfMessage(text), text); });
    connect(session_.get(), &DriveSession::gaugeChanged, this, &CliRun::progress);
    // A journal that cannot be opened leaves the command working, as in the window.
    if (journal_.open(Journal::defaultPath()))
        session_->setJournal(&journal_);
    session_->setWriteSource(QStringLiteral("命令行"));

    session_->setTerminalNumberText(QString::number(options_.slaves.front()));
    session_->setChosenPortName(options_.port);
    session_->setChosenBaudText(QString::number(options_.baud));
    session_->openPort(options_.port, QString::number(options_.baud));
    if (!session_->portIsOpen()) {
        // Every drive of the list has its answer: none could be reached.
        if (options_.json && options_.command != QLatin1String("scan"))
            for (const int slave : options_.slaves)
                out_ << QJsonDocument(QJsonObject{{QStringLiteral("slave"), slave},
                                                  {QStringLiteral("command"), options_.command},
                                                  {QStringLiteral("status"), int(ExitStatus::PortFailed)},
                                                  {QStringLiteral("messages"), QJsonArray::fromStringList(messages_)}})
                            .toJson(QJsonDocument::Compact)
                     << '\n';
        return worse(status_, ExitStatus::PortFailed);
    }

    if (options_.command == QLatin1String("scan")) {
        const ExitStatus status = scan();
        session_->closePort();
        return status;
    }

    ExitStatus worst = ExitStatus::Success;
    for (const int slave : options_.slaves) {
        if (interrupted_)
            break;
        slave_ = slave;
        status_ = ExitStatus::Success;
        record_ = QJsonObject{{QStringLiteral("slave"), slave}, {QStringLiteral("command"), options_.command}};
        messages_.clear();
        lastGauge_ = -1;
        if (options_.slaves.size() > 1)
            result(QStringLiteral("# slave %1").arg(slave));
        session_->setTerminalNumberText(QString::number(slave));
        runOnDrive();
        endProgress();
        if (!session_->portIsOpen())
            status_ = worse(status_, ExitStatus::PortFailed);
        worst = worse(worst, status_);
        if (options_.json) {
            record_.insert(QStringLiteral("status"), int(status_));
            record_.insert(QStringLiteral("messages"), QJsonArray::fromStringList(messages_));
            out_ << QJsonDocument(record_).toJson(QJsonDocument::Compact) << '\n';
            out_.flush();
        }
        if (!session_->portIsOpen()) {
            // Every drive is tried: the rest cannot be reached any more.
            for (const int rest : options_.slaves.mid(options_.slaves.indexOf(slave) + 1)) {
                slave_ = rest;
                fail(ExitStatus::PortFailed, QStringLiteral("not tried: the port is closed"));
            }
            break;
        }
    }
    session_->closePort();
    return worst;
}

void CliRun::runOnDrive()
{
    const QString &command = options_.command;
    if (command == QLatin1String("read"))
        readCommand();
    else if (command == QLatin1String("download"))
        downloadCommand();
    else if (command == QLatin1String("compare"))
        compareCommand();
    else if (command == QLatin1String("monitor"))
        monitorCommand();
    else if (command == QLatin1String("save-eeprom"))
        saveEepromCommand();
    else if (command == QLatin1String("enable"))
        driveCommand(DriveCommand::SoftwareEnable);
    else if (command == QLatin1String("disable"))
        driveCommand(DriveCommand::SoftwareDisable);
    else if (command == QLatin1String("clear-alarms"))
        driveCommand(DriveCommand::ClearAlarms);
    else if (command == QLatin1String("set"))
        setCommand();
}

// ---- The drive's commands ----

bool CliRun::readDrive()
{
    bool arrived = false;
    const auto applied = connect(session_.get(), &DriveSession::fullReadApplied, this, [&] { arrived = true; });
    session_->readAll();
    settle();
    disconnect(applied);
    if (!arrived) {
        // Ended without a word: the reply failed its CRC, which the window passes over.
        if (status_ == ExitStatus::Success)
            fail(ExitStatus::NoReply, QStringLiteral("no valid reply to the full read"));
        return false;
    }
    if (!session_->lastReadSupported()) {
        fail(ExitStatus::Differs,
             QStringLiteral("drive type %1 is not one this tool configures").arg(hex(session_->image().word(RegDriveType))));
        return false;
    }
    return true;
}

void CliRun::readCommand()
{
    if (!readDrive())
        return;
    const ParameterImage &image = session_->image();
    const quint16 k = shownSpeedScale(image);
    QJsonArray parameters;
    for (const ParameterRow &row : ParameterRows) {
        if (!fullyRead(row))
            continue;
        const QString value = rowText(row, image, k);
        ComparisonRow address;
        address.reg = row.reg;
        address.words = row.words;
        result(QStringList{addressText(address), rowCaption(row), value, rowUnit(row)}.join(QLatin1Char('\t')));
        parameters.append(QJsonObject{{QStringLiteral("register"), addressText(address)},
                                      {QStringLiteral("caption"), rowCaption(row)},
                                      {QStringLiteral("value"), value},
                                      {QStringLiteral("unit"), rowUnit(row)}});
    }
    record_.insert(QStringLiteral("parameters"), parameters);
    if (options_.output.isEmpty())
        return;
    // With a slave list every drive gets its own file: NAME-<slave>.esp.
    QString file = options_.output;
    if (options_.slaves.size() > 1) {
        const QFileInfo info(file);
        file = info.dir().filePath(QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(slave_).arg(info.suffix()));
    }
    if (!session_->SaveParameterFile(file))
        status_ = worse(status_, ExitStatus::UsageOrFile);
    else
        record_.insert(QStringLiteral("file"), file);
}

void CliRun::downloadCommand()
{
    // The drive's current-limit class decides the limits: it is read first.
    if (!readDrive())
        return;
    const QString fileName = options_.arguments.front();
    if (!session_->loadParameterFile(fileName)) {
        status_ = worse(status_, ExitStatus::UsageOrFile);
        return;
    }
    fileImage_ = session_->image(); // what goes out, as the tools page compares it
    bool readBack = false;
    bool allWritten = false; // the last row's echo sends the read back, with the gauge full
    const auto applied = connect(session_.get(), &DriveSession::fullReadApplied, this, [&] { readBack = true; });
    const auto gauge = connect(session_.get(), &DriveSession::gaugeChanged, this, [&](int value) {
        allWritten = allWritten || value == Download::GaugeMaximum;
    });
    session_->startDownload();
    settle();
    disconnect(applied);
    disconnect(gauge);
    const int written = allWritten ? DownloadRows : session_->download().rowsAcknowledged();
    record_.insert(QStringLiteral("written"), written);
    if (status_ != ExitStatus::Success)
        return;
    if (!readBack) { // the read back ended without a word: its reply failed its CRC
        fail(ExitStatus::NoReply, QStringLiteral("no valid reply to the read back after the download"));
        return;
    }
    result(QStringLiteral("downloaded %1/%2").arg(DownloadRows).arg(DownloadRows));
    if (!options_.verify && !options_.saveEeprom)
        return;

    // The download ends with a full read: what the drive holds now, against what went out.
    const Comparison comparison = compareWithDrive(fileName, fileImage_, session_->image());
    QJsonArray differences;
    for (const ComparisonRow &row : comparison.rows) {
        if (!row.differs)
            continue;
        differences.append(QJsonObject{{QStringLiteral("register"), addressText(row)},
                                       {QStringLiteral("caption"), row.caption},
                                       {QStringLiteral("file"), row.fileValue},
                                       {QStringLiteral("drive"), row.driveValue}});
        fail(ExitStatus::Differs, QStringLiteral("verify: %1 %2: file %3, drive %4 %5")
                                      .arg(addressText(row), row.caption, row.fileValue, row.driveValue, row.unit)
                                      .trimmed());
    }
    record_.insert(QStringLiteral("verified"), differences.isEmpty());
    record_.insert(QStringLiteral("differences"), differences);
    if (!differences.isEmpty())
        return;
    result(QStringLiteral("verified"));
    if (options_.saveEeprom)
        saveEepromCommand();
}

void CliRun::compareCommand()
{
    if (!readDrive())
        return;
    const QString fileName = options_.arguments.front();
    const Comparison comparison = compareWithDrive(fileName, fileImage_, session_->image());
    QJsonArray rows;
    for (const ComparisonRow &row : comparison.rows) {
        if (!row.differs && !options_.all)
            continue;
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
    record_.insert(QStringLiteral("rows"), rows);
    record_.insert(QStringLiteral("differences"), comparison.differences);
    if (comparison.differences > 0)
        status_ = worse(status_, ExitStatus::Differs);
    if (!options_.csv.isEmpty()) {
        const QString failure = saveComparisonCsv(comparison, options_.csv);
        if (!failure.isEmpty())
            fail(ExitStatus::UsageOrFile, failure);
    }
}

void CliRun::driveCommand(DriveCommand command)
{
    // No message before the link is idle again: the drive echoed the write (and the
    // enable's read that follows it came back).
    session_->sendCommand(command);
    settle();
    if (status_ == ExitStatus::Success)
        result(QStringLiteral("done"));
}

void CliRun::saveEepromCommand()
{
    bool acknowledged = false;
    if (!session_->saveEeprom([&](bool ok) { acknowledged = ok; }))
        return;
    settle();
    record_.insert(QStringLiteral("saved"), acknowledged);
    if (acknowledged)
        result(QStringLiteral("saved to EEPROM"));
    else if (status_ == ExitStatus::Success)
        fail(ExitStatus::NoReply, QCoreApplication::translate("ModbusLink", "通信超时"));
}

void CliRun::setCommand()
{
    std::vector<std::pair<const WindowField *, QString>> writes;
    for (const QString &pair : options_.arguments) {
        const QString name = pair.section(QLatin1Char('='), 0, 0).trimmed();
        const WindowField *field = entryField(name);
        if (!field) {
            fail(ExitStatus::UsageOrFile, QStringLiteral("set: no parameter named '%1'").arg(name));
            return;
        }
        writes.emplace_back(field, pair.section(QLatin1Char('='), 1));
    }
    // The window's limits and conversions need the drive's class and K.
    if (!readDrive())
        return;
    for (const auto &[field, text] : writes) {
        session_->enterField(*field, text);
        settle();
        if (!session_->portIsOpen())
            return;
    }
    if (!readDrive())
        return;
    QJsonArray values;
    for (const auto &[field, text] : writes) {
        const QString shown = displayText(session_->image(), *field);
        result(QStringList{QLatin1String(field->controls.front()), fieldCaption(*field), shown}.join(QLatin1Char('\t')));
        values.append(QJsonObject{{QStringLiteral("name"), QLatin1String(field->controls.front())},
                                  {QStringLiteral("caption"), fieldCaption(*field)},
                                  {QStringLiteral("typed"), text},
                                  {QStringLiteral("value"), shown}});
    }
    record_.insert(QStringLiteral("values"), values);
}

void CliRun::monitorCommand()
{
    if (!readDrive())
        return;
    CsvMeta meta;
    meta.program = QStringLiteral(ESP_PROGRAM_NAME "-cli " ESP_VERSION);
    meta.port = session_->port().commName();
    meta.baud = session_->port().baudRate();
    meta.slave = session_->slaveAddress();
    meta.driveType = HexForm(session_->image().word(RegDriveType));
    meta.start = QDateTime::currentDateTime();
    meta.period = options_.periodMs == 0 ? QCoreApplication::translate("MonitorPage", "最快")
                                         : QCoreApplication::translate("MonitorPage", "%1 ms").arg(options_.periodMs);
    // With a slave list every drive gets its own file: NAME-<slave>.csv.
    QString file = options_.csv;
    if (options_.slaves.size() > 1) {
        const QFileInfo info(file);
        file = info.dir().filePath(QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(slave_).arg(info.suffix()));
    }
    CsvRecorder recorder;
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
            session_->stopMonitor();
        }
    });
    const auto stopped = connect(&monitor, &LiveMonitor::stopped, &loop, [&](const QString &reason) {
        stopReason = reason;
        loop.quit();
    });
    QTimer end;
    end.setSingleShot(true);
    connect(&end, &QTimer::timeout, this, [this] { session_->stopMonitor(); });
    if (!session_->startMonitor(options_.periodMs)) {
        disconnect(sampled);
        disconnect(stopped);
        return;
    }
    end.start(int(options_.seconds * 1000));
    if (!options_.quiet)
        err_ << QStringLiteral("slave %1: recording to %2 for %3 s (Ctrl+C ends it)").arg(slave_).arg(file).arg(options_.seconds)
             << '\n';
    err_.flush();
    if (!interrupted_ && monitor.isRunning())
        loop.exec();
    disconnect(sampled);
    disconnect(stopped);
    // Misses in a row stopped it: the drive went silent or kept refusing.
    if (!stopReason.isEmpty())
        fail(ExitStatus::NoReply, stopReason);
    if (const QString failure = recorder.close(); !failure.isEmpty())
        fail(ExitStatus::UsageOrFile, failure);
    settle();
    record_.insert(QStringLiteral("file"), file);
    record_.insert(QStringLiteral("samples"), qint64(monitor.samples()));
    record_.insert(QStringLiteral("missed"), qint64(monitor.missed()));
    result(QStringLiteral("%1 samples, %2 missed, in %3").arg(monitor.samples()).arg(monitor.missed()).arg(file));
}

// ---- Without a drive of its own ----

ExitStatus CliRun::printJournal()
{
    if (!journal_.open(Journal::defaultPath())) {
        err_ << "espconfig-cli: the change journal is off: " << journal_.failure() << '\n';
        return ExitStatus::UsageOrFile;
    }
    JournalQuery query;
    query.since = options_.since;
    QJsonArray changes;
    for (const JournalChange &change : journal_.changes(query)) {
        // The drive at --port and --slave, whatever its type: a journal command reads
        // no drive, and the port and address are what the user names.
        if (!options_.all && (change.drive.port != options_.port || !options_.slaves.contains(change.drive.slave)))
            continue;
        changes.append(change.toJson());
        QStringList texts = journalRowTexts(change);
        texts.insert(1, QStringLiteral("%1 #%2").arg(change.drive.port).arg(change.drive.slave));
        result(texts.join(QLatin1Char('\t')));
    }
    if (options_.json)
        out_ << QJsonDocument(QJsonObject{{QStringLiteral("changes"), changes}}).toJson(QJsonDocument::Compact) << '\n';
    return ExitStatus::Success;
}

ExitStatus CliRun::listPorts()
{
    // As the window's list: the machine's ports that open or are held by another
    // program, adapters first, then SIM.
    QtSerialPort probe;
    QHash<QString, QString> descriptions;
    const QStringList names = scanPorts(probe, systemPortCandidates(&descriptions));
    QJsonArray ports;
    for (const QString &name : names) {
        const QString description = descriptions.value(name);
        result(QStringLiteral("%1\t%2").arg(name, description));
        ports.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("description"), description}});
    }
    const QString simDescription = QStringLiteral("built-in simulated drive");
    result(QStringLiteral("%1\t%2").arg(SimulatedDrivePort::simName(), simDescription));
    ports.append(QJsonObject{{QStringLiteral("name"), SimulatedDrivePort::simName()},
                             {QStringLiteral("description"), simDescription}});
    if (options_.json)
        out_ << QJsonDocument(QJsonObject{{QStringLiteral("ports"), ports}}).toJson(QJsonDocument::Compact) << '\n';
    return ExitStatus::Success;
}

ExitStatus CliRun::scan()
{
    BusScan scan(session_->link());
    scan_ = &scan;
    QEventLoop loop;
    ScanResult found;
    const int span = options_.to - options_.from + 1;
    scan.start(
        options_.from, options_.to,
        [&](int address) { progress((address - options_.from) * 100 / span); },
        [&](const ScanResult &result) {
            found = result;
            loop.quit();
        });
    if (scan.isRunning())
        loop.exec();
    scan_ = nullptr;
    if (!found.stopped)
        progress(100);
    endProgress();
    if (found.stopped && !options_.quiet)
        err_ << QStringLiteral("scan stopped after address %1").arg(found.lastAddress) << '\n';

    QJsonArray drives;
    for (const ScanHit &hit : found.drives) {
        const QString type = hit.detailRead ? hex(hit.driveType) : QStringLiteral("?");
        const QString revision = hit.detailRead ? hex(hit.revision) : QStringLiteral("?");
        result(QStringLiteral("%1\ttype %2\tclass %3\trevision %4")
                   .arg(hit.address)
                   .arg(type)
                   .arg(hit.currentLimitClass())
                   .arg(revision));
        QJsonObject drive{{QStringLiteral("address"), hit.address},
                          {QStringLiteral("identity"), hex(hit.identity)},
                          {QStringLiteral("class"), hit.currentLimitClass()}};
        if (hit.detailRead) {
            drive.insert(QStringLiteral("driveType"), type);
            drive.insert(QStringLiteral("revision"), revision);
        }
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
        const QList<int> &addresses;
        ExitStatus status;
    };
    const Fault faults[] = {{"badCrc", found.badCrc, ExitStatus::NoReply},
                            {"exceptions", found.refused, ExitStatus::Differs},
                            {"otherAddress", found.otherAddress, ExitStatus::NoReply}};
    QJsonObject record{{QStringLiteral("command"), QStringLiteral("scan")},
                       {QStringLiteral("from"), options_.from},
                       {QStringLiteral("to"), options_.to},
                       {QStringLiteral("drives"), drives},
                       {QStringLiteral("complete"), found.complete},
                       {QStringLiteral("stopped"), found.stopped}};
    ExitStatus status = ExitStatus::Success;
    for (const Fault &fault : faults) {
        QJsonArray list;
        for (const int address : fault.addresses)
            list.append(address);
        record.insert(QLatin1String(fault.name), list);
        if (!fault.addresses.isEmpty()) {
            result(QStringLiteral("%1: %2 (%3)").arg(QLatin1String(fault.name)).arg(fault.addresses.size()).arg(addresses(fault.addresses)));
            status = worse(status, fault.status);
        }
    }
    result(QStringLiteral("found: %1").arg(found.drives.size()));
    if (found.drives.isEmpty() && found.badCrc.isEmpty() && found.refused.isEmpty() && found.otherAddress.isEmpty())
        status = worse(status, ExitStatus::NoReply); // nothing on the line answered at all
    if (options_.json)
        out_ << QJsonDocument(record).toJson(QJsonDocument::Compact) << '\n';
    out_.flush();
    if (!found.complete && !found.stopped) // the port went away midway
        status = worse(status, ExitStatus::PortFailed);
    return status;
}
