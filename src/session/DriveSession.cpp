#include "session/DriveSession.h"

#include "commands/DownloadChecks.h"
#include "commands/JournalRows.h"
#include "commands/ParameterFile.h"
#include "commands/ParameterRows.h"
#include "link/PortScan.h"
#include "params/Conversions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <optional>

namespace {

struct SessionText {
    Q_DECLARE_TR_FUNCTIONS(DriveSession)
};

QString closedPortMessage() { return SessionText::tr("请连接伺服驱动器，并选择与之相连的串口打开!"); }
QString readFirstMessage() { return SessionText::tr("请先读取驱动器参数"); }

// The registers of the multi-speed dialog: the segment sources and the eight speeds.
constexpr quint16 SegmentRegisters = RegLast - RegSegmentSource + 1; // 17

DriveSession::Options withDefaults(DriveSession::Options options)
{
    if (!options.sleep)
        options.sleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    return options;
}

} // namespace

DriveSession::DriveSession(std::unique_ptr<SerialPort> port, std::unique_ptr<Watchdog> watchdog, Options options,
                           QObject *parent)
    : QObject(parent)
    , options_(withDefaults(std::move(options)))
    , port_(std::move(port))
    , watchdog_(std::move(watchdog))
    , link_(*port_, *watchdog_, *this)
{
    link_.setTerminalNumber(terminalNumber_);
    port_->onPortLost = [this](const QString &reason) { portLost(reason); };
    watchdog_->setPeriod(DefaultWatchdogPeriodMs);
    watchdog_->disarm();
    journalTimer_.setSingleShot(true);
    connect(&journalTimer_, &QTimer::timeout, this, &DriveSession::journalWriteDue);
    giveBackLimit_.setSingleShot(true);
    connect(&giveBackLimit_, &QTimer::timeout, this, &DriveSession::giveBackTimedOut);
}

void DriveSession::setJournal(Journal *journal)
{
    flushJournal();
    disconnect(journalState_);
    journal_ = journal;
    if (journal_)
        journalState_ = connect(journal_, &Journal::stateChanged, this, &DriveSession::journalStateChanged);
    emit journalAttached();
}

DriveSession::~DriveSession()
{
    flushJournal();
    // The port calls back into this session.
    port_->onPortLost = nullptr;
}

void DriveSession::requireOpen() const
{
    if (!portOpen_)
        throw ReportedError(closedPortMessage(), Notice::Kind::NotOpen);
}

void DriveSession::requireRead() const
{
    // Values computed from the image (a speed from K, the other half of a shared
    // word) mean nothing before a supported drive has been read.
    if (!readBack_.DisplayValid || image_.speedScale() == 0)
        throw ReportedError(readFirstMessage());
}

QString DriveSession::driveRefusal() const
{
    try {
        requireOpen();
        requireRead();
    } catch (const ReportedError &error) {
        return error.message();
    }
    return {};
}

bool DriveSession::requirePortOpen()
{
    return handle([this] { requireOpen(); });
}

bool DriveSession::requireParameterSet()
{
    if (!imageFilled_)
        showMessage(Notice::Kind::Refused, readFirstMessage());
    return imageFilled_;
}

void DriveSession::setTerminalNumberText(const QString &text)
{
    terminalNumber_ = text;
    link_.setTerminalNumber(text);
}

bool DriveSession::startMonitor(int periodMs)
{
    return handle([&] {
        requireOpen();
        monitor_.start(periodMs);
    });
}

void DriveSession::stopMonitor() { monitor_.stop(); }

// ---- LinkHost ----

void DriveSession::showMessage(const Notice &notice) { emit messageRequested(notice); }

void DriveSession::setGauge(int value)
{
    gauge_ = value;
    emit gaugeChanged(value);
}

void DriveSession::logLine(const QString &line) { emit frameLogged(line, true); }
void DriveSession::logAppend(const QString &text) { emit frameLogged(text, false); }

void DriveSession::fullReadArrived(const Reply &reply)
{
    for (int i = 0; i < FullReadCount; ++i) {
        image_.setWord(static_cast<quint16>(RegFirst + i), reply.registerAt(i));
        noteDriveHolds(static_cast<quint16>(RegFirst + i), reply.registerAt(i));
    }
    imageFilled_ = true;
    driveTypeRead_ = image_.word(RegDriveType);
    const bool supported = readBack_.acceptFullRead(image_);
    for (const QString &line : identityLogLines(image_))
        logLine(line);
    lastReadTurning_ = image_.count(RegSpeedActual) != 0;
    if (supported)
        selectorItems_ = modeSelector_.BuildModeSelector(OfferedModeMask, static_cast<quint8>(image_.word(RegInputMode) & 0xFF));
    emit fullReadApplied();
}

// ---- Serial port ----

QStringList DriveSession::scanPorts(const QStringList &candidates)
{
    return ::scanPorts(*port_, candidates);
}

void DriveSession::setPortOpen(bool open)
{
    portOpen_ = open;
    if (open) { // a new connection: nothing of another drive's writes is pending here
        eeprom_.clear();
        lastReadTurning_ = false;
        driveTypeRead_.reset();
        commandIntent_ = CommandIntent::None;
        newJournalConnection();
        emit eepromStateChanged();
    }
    emit portStateChanged(open);
}

void DriveSession::openPort(const QString &name, const QString &baudText)
{
    handle([&] {
        // A terminal number the requests could not go to opens nothing.
        link_.requireTerminalNumber();
        port_->setCommName(name);
        // Wake-up: one zero byte at 110 baud holds the line low for about 82 ms.
        port_->setBaudRate(110);
        port_->startComm();
        options_.sleep(50);
        Request wake;
        wake.function = RawBytes;
        wake.values = {0};
        link_.submit(std::move(wake));
        options_.sleep(100); // the byte takes about 91 ms; closing drops what is unsent
        port_->stopComm();
        port_->setBaudRate(static_cast<quint32>(StrToInt(baudText)));
        port_->startComm();
        // The output was dropped at the close; what came in meanwhile goes too, or
        // the first reply would be read after it.
        port_->discardInput();
        openedPortName_ = name;
        setPortOpen(true);
        link_.takeTerminalAddress();
    });
}

void DriveSession::closePort()
{
    // Whatever was outstanding or waiting gets no reply now and nothing of it shows
    // later; a request held back behind a poll does not go out on the closing port.
    link_.abandon();
    monitor_.stop(QCoreApplication::translate("DriveSession", "监视已停止：串口已关闭"));
    setPortOpen(false);
    port_->stopComm();
    handle([this] { link_.takeTerminalAddress(); });
}

void DriveSession::portLost(const QString &reason)
{
    link_.abandon();
    monitor_.stop(QCoreApplication::translate("DriveSession", "监视已停止：串口已断开"));
    setPortOpen(false);
    showMessage(Notice::Kind::PortLost, QCoreApplication::translate("DriveSession", "串口已断开：%1").arg(reason));
}

// ---- Read-back and editing ----

void DriveSession::readAll()
{
    handle([this] {
        requireOpen();
        link_.watchedFullRead(50, link_.GaugeFull);
        // A short pause on this thread after the request: no reply can be handled
        // during it, since replies arrive as events on this thread.
        options_.sleep(20);
    });
}

std::optional<QString> DriveSession::enterField(const WindowField &field, const QString &text)
{
    std::optional<QString> shown;
    writesFrom(QStringLiteral("输入框"));
    const bool sent = handle([&] {
        requireOpen();
        if (field.kind == ValueKind::Speed)
            requireRead();
        const EntryValue value = entryValue(field, text, image_);
        if (value.limitMessage) {
            showMessage(Notice::Kind::Refused, *value.limitMessage);
            shown = HundredthsForm(value.word); // the limit, which is what goes out
        }
        const quint16 reg = field.reg;
        if (field.kind == ValueKind::Speed)
            staged_.writeStagedCount(reg, value.count);
        else
            staged_.writeStaged(reg, value.word);
    });
    if (!sent) // what the drive holds, as far as the tool knows
        return readBack_.DisplayValid ? displayText(image_, field) : QString();
    return shown;
}

bool DriveSession::choosePolarity(Polarity polarity, int item)
{
    writesFrom(QStringLiteral("输入框"));
    return handle([&] {
        requireOpen();
        requireRead(); // the word carries the other two polarities too
        // The image word changes first, whatever becomes of the request.
        image_.setWord(RegSignalPolarity, polarityWord(image_.word(RegSignalPolarity), polarityCombo(polarity).bit, item));
        link_.writeRegister(RegSignalPolarity, image_.word(RegSignalPolarity));
    });
}

bool DriveSession::chooseMotorConfig(int hallItem, int polePairItem)
{
    writesFrom(QStringLiteral("输入框"));
    return handle([&] {
        requireOpen();
        requireRead(); // the word carries both the hall arrangement and the pole pairs
        link_.writeRegister(RegMotorConfig, motorConfigWord(hallItem, polePairItem));
    });
}

bool DriveSession::chooseInputMode(int item)
{
    const auto code = modeSelector_.codeForItem(item);
    if (!code)
        return true; // a typed text, or no build yet: nothing to write
    writesFrom(QStringLiteral("输入框"));
    return handle([&] {
        requireOpen();
        link_.writeRegister(RegInputMode, *code);
    });
}

// ---- Commands, files, download ----

void DriveSession::sendCommand(DriveCommand command)
{
    handle([&] {
        requireOpen();
        lastCommand_ = command;
        commandIntent_ = command == DriveCommand::SaveEeprom        ? CommandIntent::Save
            : command == DriveCommand::RestoreDefaults ? CommandIntent::Defaults
                                                       : commandIntent_;
        commands_.send(command);
    });
}

void DriveSession::unlock()
{
    handle([this] {
        requireOpen();
        commandIntent_ = CommandIntent::None;
        lastCommand_.reset(); // the answer's echo is no command
        commands_.unlock(image_.word(RegUnlockSeed));
    });
}

void DriveSession::resetByte()
{
    handle([this] {
        requireOpen();
        commands_.resetByte();
    });
}

bool DriveSession::SaveParameterFile(const QString &fileName)
{
    // Before any read or load the image is zeros, not a parameter set.
    if (!requireParameterSet())
        return false;
    const QString failure = writeParameterFile(image_, fileName);
    if (!failure.isEmpty())
        showMessage(Notice::Kind::FileFailed, failure);
    return failure.isEmpty();
}

bool DriveSession::loadParameterFile(const QString &fileName)
{
    const ParameterImage before = image_;
    const QString failure = readParameterFile(image_, fileName);
    if (!failure.isEmpty()) {
        showMessage(Notice::Kind::FileFailed, failure);
        return false;
    }
    beforeLoad_ = before;
    imageFilled_ = true;
    loadedFileName_ = QFileInfo(fileName).fileName();
    return true;
}

void DriveSession::startDownload()
{
    handle([this] {
        requireOpen();
        // The file is checked against the drive it goes to: its type as read on this
        // connection, and its class as last read, not the class byte the file carries.
        if (!driveTypeRead_) {
            image_ = beforeLoad_;
            throw ReportedError(readFirstMessage());
        }
        if (const DownloadRefusal refused = checkDownload(image_, *driveTypeRead_, beforeLoad_.currentLimitClass())) {
            image_ = beforeLoad_;
            throw ReportedError(refused.text);
        }
        commandIntent_ = CommandIntent::None; // row 0 writes the unlock answer
        writesFrom(journalDownloadSource(loadedFileName_));
        download_.start();
    });
}

// ---- ModeWriter ----

void DriveSession::writeField(const ModeField &field, const QString &text)
{
    writeFields({{field, text}});
}

void DriveSession::writeFields(const std::vector<std::pair<ModeField, QString>> &fields)
{
    handle([&] {
        if (fields.empty())
            return;
        requireOpen();
        writesFrom(QStringLiteral("配置对话框"));
        // Every changed field converts before anything is sent.
        std::vector<EntryWrite> writes;
        for (const auto &[field, text] : fields) {
            if (field.kind == ModeField::Speed && image_.speedScale() == 0)
                throw ReportedError(readFirstMessage());
            writes.push_back(modeFieldWrite(image_, field, text));
        }
        if (writes.size() == 1)
            sendAndStage(staged_, writes.front());
        else
            chain_.start(std::move(writes));
    });
}

void DriveSession::writeSegmentSource(int segment, int item)
{
    handle([&] {
        requireOpen();
        writesFrom(QStringLiteral("配置对话框"));
        const EntryWrite write = segmentSourceEntry(image_, segment, item);
        sendAndStage(staged_, write);
    });
}

void DriveSession::readSegments(std::function<void()> arrived)
{
    if (!portOpen_)
        return; // the dialog shows the image; opening it sends nothing then
    handle([&] {
        Request read;
        read.function = FnReadHolding;
        read.address = RegSegmentSource;
        read.count = SegmentRegisters;
        read.onReply = [this, arrived = std::move(arrived)](const Reply &reply) {
            for (int i = 0; i < SegmentRegisters; ++i) {
                image_.setWord(quint16(RegSegmentSource + i), reply.registerAt(i));
                noteDriveHolds(quint16(RegSegmentSource + i), reply.registerAt(i));
            }
            arrived();
        };
        read.ackName = "SegmentsArrived";
        read.onTimeout = link_.chainTimeout([] { return SessionText::tr("未能读取分段速度"); });
        link_.submit(std::move(read));
    });
}

void DriveSession::report(const Notice &notice) { showMessage(notice); }
