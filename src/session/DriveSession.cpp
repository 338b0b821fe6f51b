#include "session/DriveSession.h"

#include "commands/ParameterFile.h"
#include "link/PortScan.h"
#include "params/Conversions.h"

#include <QCoreApplication>
#include <QThread>

namespace {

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
    , link_(image_, *port_, *watchdog_, *this)
{
    port_->onReceiveData = [this](const char *data, quint16 length) { Comm1ReceiveData(data, length); };
    port_->onPortLost = [this](const QString &reason) { portLost(reason); };
    watchdog_->setPeriod(150);
    watchdog_->disarm();
    watchdog_->onTick = [this] { Timer1Timer(); };
}

DriveSession::~DriveSession()
{
    // The port and the watchdog call back into this session.
    port_->onReceiveData = nullptr;
    port_->onPortLost = nullptr;
    watchdog_->onTick = nullptr;
}

bool DriveSession::handle(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const ReportedError &error) {
        showMessage(error.message());
        return false;
    }
}

// ---- LinkHost ----

void DriveSession::showMessage(const QString &text) { emit messageRequested(text); }

void DriveSession::setGauge(int value)
{
    gauge_ = value;
    emit gaugeChanged(value);
}

void DriveSession::logLine(const QString &line) { emit frameLogged(line, true); }
void DriveSession::logAppend(const QString &text) { emit frameLogged(text, false); }

void DriveSession::fullReadArrived()
{
    const bool supported = readBack_.acceptFullRead(image_);
    for (const QString &line : identityLogLines(image_))
        logLine(line);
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
    emit portStateChanged(open);
}

void DriveSession::openPort(const QString &name, const QString &baudText)
{
    handle([&] {
        port_->setCommName(name);
        // Wake-up: one zero byte at 110 baud holds the line low for about 82 ms.
        port_->setBaudRate(110);
        port_->startComm();
        options_.sleep(50);
        const char zero = 0;
        port_->writeCommData(&zero, 1);
        options_.sleep(100); // the byte takes about 91 ms; closing drops what is unsent
        port_->stopComm();
        port_->setBaudRate(static_cast<quint32>(StrToInt(baudText)));
        port_->startComm();
        setPortOpen(true);
        link_.refreshSlaveAddress();
    });
}

void DriveSession::closePort()
{
    setPortOpen(false);
    port_->stopComm();
    // Whatever was outstanding gets no reply now; nothing of it shows later.
    link_.abandon();
    handle([this] { link_.refreshSlaveAddress(); });
}

void DriveSession::portLost(const QString &reason)
{
    setPortOpen(false);
    link_.abandon();
    showMessage(QCoreApplication::translate("DriveSession", "串口已断开：%1").arg(reason));
}

void DriveSession::Comm1ReceiveData(const char *buffer, quint16 length)
{
    handle([&] { link_.Comm1ReceiveData(buffer, length); });
}

void DriveSession::Timer1Timer()
{
    handle([this] { link_.Timer1Timer(); });
}

// ---- Read-back and editing ----

void DriveSession::readAll()
{
    handle([this] {
        if (!portOpen_) {
            showMessage(QCoreApplication::translate("DriveSession", "请连接伺服驱动器，并选择与之相连的串口打开!"));
            return;
        }
        link_.watchedFullRead(50, link_.GaugeFull);
        // A short pause on this thread after the request: no reply can be handled
        // during it, since replies arrive as events on this thread.
        options_.sleep(20);
    });
}

void DriveSession::enterField(Entry entry, const QString &text)
{
    handle([&] {
        const EntryField &field = entryField(entry);
        const EntryValue value = entryValue(field, text, image_);
        if (value.limitMessage)
            showMessage(*value.limitMessage);
        if (field.kind == EntryKind::Speed)
            link_.writeStagedCount(field.reg, value.count);
        else
            link_.writeStaged(field.reg, value.word);
    });
}

void DriveSession::choosePolarity(Polarity polarity, int item)
{
    handle([&] {
        // The image word changes first, whatever becomes of the request.
        image_.setWord(RegSignalPolarity, polarityWord(image_.word(RegSignalPolarity), polarityCombo(polarity).bit, item));
        link_.writeRegister(RegSignalPolarity, image_.word(RegSignalPolarity));
    });
}

void DriveSession::chooseMotorConfig(int hallItem, int polePairItem)
{
    handle([&] { link_.writeRegister(RegMotorConfig, motorConfigWord(hallItem, polePairItem)); });
}

void DriveSession::chooseInputMode(int item)
{
    handle([&] {
        if (const auto code = modeSelector_.codeForItem(item))
            link_.writeRegister(RegInputMode, *code);
    });
}

// ---- Commands, files, download ----

void DriveSession::sendCommand(DriveCommand command)
{
    handle([&] { commands_.send(command); });
}

void DriveSession::unlock()
{
    handle([this] { commands_.unlock(); });
}

void DriveSession::resetByte() { commands_.resetByte(); }

bool DriveSession::SaveParameterFile(const QString &fileName)
{
    const QString failure = saveParameterFile(image_, fileName);
    if (!failure.isEmpty())
        showMessage(failure);
    return failure.isEmpty();
}

bool DriveSession::loadParameterFile(const QString &fileName)
{
    const QString failure = ::loadParameterFile(image_, fileName);
    if (!failure.isEmpty())
        showMessage(failure);
    return failure.isEmpty();
}

void DriveSession::startDownload()
{
    handle([this] { download_.start(); });
}

// ---- ModeWriter ----

void DriveSession::writeField(const ModeField &field, const QString &text)
{
    handle([&] { sendAndStage(link_, modeFieldWrite(image_, field, text)); });
}

void DriveSession::writeFields(const std::vector<std::pair<ModeField, QString>> &fields)
{
    handle([&] {
        // Every changed field converts before anything is sent.
        std::vector<EntryWrite> writes;
        for (const auto &[field, text] : fields)
            writes.push_back(modeFieldWrite(image_, field, text));
        chain_.start(std::move(writes));
    });
}

void DriveSession::writeSegmentSource(int segment, int item)
{
    handle([&] { sendAndStage(link_, segmentSourceEntry(image_, segment, item)); });
}

void DriveSession::report(const QString &message) { showMessage(message); }
