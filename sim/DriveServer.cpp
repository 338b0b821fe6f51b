#include "DriveServer.h"

#include "link/LineTiming.h"
#include "link/ModbusFrames.h"

#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

// Silence within a frame that ends it. Far below the master's 150 ms between its wake-up
// byte and its first request, so that byte ends a message of its own instead of being
// glued to the request.
constexpr int ByteTimeoutMs = 30;
// How long one receive waits for a request before the thread looks at the stop flag.
constexpr int IdleWaitMs = 100;
// Back-off while nobody has the pseudo-terminal open (the master side reads EIO).
constexpr int NoPeerBackoffMs = 10;

quint16 be16(const quint8 *p) { return quint16(p[0] << 8 | p[1]); }

} // namespace

DriveServer::DriveServer(DriveModel &model) : model_(model) {}

DriveServer::~DriveServer() { stop(); }

bool DriveServer::start(const ServerOptions &options)
{
    stop();
    error_.clear();
    slave_ = options.slave;
    replyDelayMs_ = options.replyDelayMs;
    splitPauseMs_ = options.splitPauseMs;
    lineRate_ = options.lineRate;

    if (options.device.isEmpty()) {
        int master = -1;
        int slave = -1;
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            error_ = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        // The master program opens the slave side itself; holding it here would keep
        // stale replies queued for whoever opens it next.
        ::close(slave);
        fcntl(master, F_SETFD, FD_CLOEXEC);
        path_ = QString::fromLocal8Bit(name);
        ctx_ = modbus_new_rtu(name, 9600, 'N', 8, 1);
        if (!ctx_) {
            ::close(master);
            error_ = QStringLiteral("modbus_new_rtu failed");
            return false;
        }
        modbus_set_socket(ctx_, master);
        fd_ = master;
        ownFd_ = true;
    } else {
        const QByteArray device = options.device.toLocal8Bit();
        path_ = options.device;
        ctx_ = modbus_new_rtu(device.constData(), options.baud, 'N', 8, 1);
        if (!ctx_ || modbus_connect(ctx_) != 0) {
            error_ = QStringLiteral("%1: %2").arg(options.device,
                                                   QString::fromLocal8Bit(modbus_strerror(errno)));
            if (ctx_)
                modbus_free(ctx_);
            ctx_ = nullptr;
            return false;
        }
        fd_ = modbus_get_socket(ctx_);
        ownFd_ = false;
    }

    modbus_set_slave(ctx_, options.slave);
    activeSlave_ = options.slave;
    mapping_ = modbus_mapping_new_start_address(0, 0, 0, 0, RegFirst, ImageWords, 0, 0);
    stopping_ = false;
    held_ = 0; // nothing of an earlier line
    lastAdvance_ = std::chrono::steady_clock::now();
    thread_ = std::thread(&DriveServer::run, this);
    return true;
}

void DriveServer::stop()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (ctx_) {
        if (ownFd_)
            ::close(fd_);
        else
            modbus_close(ctx_);
        modbus_free(ctx_);
        ctx_ = nullptr;
    }
    if (mapping_) {
        modbus_mapping_free(mapping_);
        mapping_ = nullptr;
    }
    fd_ = -1;
}

void DriveServer::setSlave(quint8 slave)
{
    slave_ = slave;
    std::unique_lock<std::mutex> lock(mutex_);
    if (thread_.joinable())
        slaveApplied_.wait_for(lock, std::chrono::seconds(2), [&] { return activeSlave_ == slave; });
}
void DriveServer::addDrive(quint8 slave, DriveModel &model) { otherDrives_.emplace_back(slave, &model); }

void DriveServer::setReplyDelay(int ms) { replyDelayMs_ = ms; }
void DriveServer::setSplitPause(int ms) { splitPauseMs_ = ms; }
void DriveServer::setLineRate(int baud) { lineRate_ = baud; }

void DriveServer::setFault(ServerFault fault, int requests, int after)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fault_ = fault;
    faultLeft_ = requests;
    faultAfter_ = after;
}

ServerFault DriveServer::takeFault()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (fault_ != ServerFault::None && faultAfter_ > 0) {
        --faultAfter_;
        return ServerFault::None;
    }
    const ServerFault fault = fault_;
    if (fault != ServerFault::None && faultLeft_ > 0 && --faultLeft_ == 0)
        fault_ = ServerFault::None;
    return fault;
}

std::vector<ServedRequest> DriveServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

std::size_t DriveServer::requestCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return log_.size();
}

void DriveServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

std::vector<ServedRequest> DriveServer::takeRequests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(log_, {});
}

bool DriveServer::pauseUntil(std::chrono::steady_clock::time_point until)
{
    while (!stopping_) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(10)));
    }
    return false;
}

bool DriveServer::pause(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - now, std::chrono::milliseconds(10)));
    }
    return false;
}

void DriveServer::run()
{
    quint8 request[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!stopping_) {
        const int slave = slave_;
        if (slave != activeSlave_) {
            modbus_set_slave(ctx_, slave);
            std::lock_guard<std::mutex> lock(mutex_);
            activeSlave_ = slave;
            slaveApplied_.notify_all();
        }
        const int length = receiveFrame(request);

        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - lastAdvance_).count();
        model_.advance(elapsed);
        for (const auto &drive : otherDrives_)
            drive.second->advance(elapsed);
        lastAdvance_ = now;

        if (length > 0)
            dispatch(request, length);
        else if (length < 0)
            pause(NoPeerBackoffMs); // EIO: nobody has the line open; anything else: a bad read
    }
}

int DriveServer::readBytes(quint8 *to, int count, int firstWaitMs)
{
    int got = 0;
    while (got < count) {
        pollfd wait{fd_, POLLIN, 0};
        const int ready = ::poll(&wait, 1, got == 0 ? firstWaitMs : ByteTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return got; // silence: the frame, if any, ends here
        if (ready < 0)
            return -1;
        const ssize_t n = ::read(fd_, to + got, std::size_t(count - got));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return -1;
        got += int(n);
    }
    return got;
}

int DriveServer::receiveFrame(quint8 *frame)
{
    // Every drive on the line reads every frame whole and answers only its own, as on
    // an RS-485 bus: a frame's length follows from its function. Reading frames here
    // rather than through libmodbus keeps a request for another drive from being
    // taken for that drive's reply (and the request after it swallowed with it).
    // Bytes that make no frame are dropped one at a time, so a request that comes
    // glued to a stray byte (the master's wake-up byte, when this thread looks late)
    // is still found.
    constexpr int Max = MODBUS_RTU_MAX_ADU_LENGTH;
    if (held_ == 0) {
        const int got = readBytes(heldBytes_, 1, IdleWaitMs);
        if (got <= 0)
            return got;
        held_ = got;
    }
    while (held_ > 0) {
        // Enough bytes to know the frame's length, then the whole frame; 0 for a
        // function no drive here knows.
        int length = -1;
        while (length < 0) {
            int need = 2;
            if (held_ >= 2) {
                const quint8 function = heldBytes_[1];
                if (function == FnReadHolding || function == FnWriteSingle)
                    need = 8;
                else if (function != FnWriteMultiple)
                    need = 0;
                else
                    need = held_ < 7 ? 7 : 9 + heldBytes_[6];
            }
            if (need == 0 || need > Max || (held_ >= need && need > 7)) {
                length = need;
                break;
            }
            if (held_ >= need)
                continue; // a header is in: the length follows from it
            const int got = readBytes(heldBytes_ + held_, need - held_, ByteTimeoutMs);
            if (got < 0)
                return -1;
            if (got == 0) { // silence: nothing whole comes
                held_ = 0;
                return 0;
            }
            held_ += got;
        }
        if (length == 0) {
            // A function no drive here knows: a frame of it ends where the line goes quiet.
            const int got = readBytes(heldBytes_ + held_, Max - held_, ByteTimeoutMs);
            if (got < 0)
                return -1;
            held_ += got;
            if (held_ >= 4 && held_ < Max && ModbusCrc16(heldBytes_, qsizetype(held_)) == 0) {
                const int whole = held_;
                std::memcpy(frame, heldBytes_, std::size_t(whole));
                held_ = 0;
                return whole;
            }
        } else if (length <= Max && ModbusCrc16(heldBytes_, qsizetype(length)) == 0) {
            std::memcpy(frame, heldBytes_, std::size_t(length));
            held_ -= length;
            std::memmove(heldBytes_, heldBytes_ + length, std::size_t(held_));
            return length;
        }
        // No frame starts at the first byte: drop it and look again from the next.
        --held_;
        std::memmove(heldBytes_, heldBytes_ + 1, std::size_t(held_));
    }
    return 0;
}

void DriveServer::dispatch(const quint8 *request, int length)
{
    if (ModbusCrc16(request, qsizetype(length)) != 0)
        return; // garbled: no drive answers it, as on a real bus
    const quint8 slave = request[0];
    if (slave == activeSlave_ || slave == MODBUS_BROADCAST_ADDRESS) {
        serve(model_, request, length);
        return;
    }
    const auto drive = std::find_if(otherDrives_.begin(), otherDrives_.end(),
                                    [&](const auto &d) { return d.first == slave; });
    if (drive == otherDrives_.end())
        return; // a stranger's request: nobody here answers it
    // libmodbus answers as the address it is set to.
    modbus_set_slave(ctx_, drive->first);
    serve(*drive->second, request, length);
    modbus_set_slave(ctx_, activeSlave_);
}

void DriveServer::serve(DriveModel &model, const quint8 *request, int length)
{
    const auto received = std::chrono::steady_clock::now();
    const int offset = modbus_get_header_length(ctx_);
    const quint8 *pdu = request + offset;
    const int pduLength = length - offset - 2; // without the CRC

    ServedRequest record;
    record.received = received;
    record.slave = request[offset - 1];
    record.function = pdu[0];
    quint8 exception = 0;
    switch (record.function) {
    case FnReadHolding:
        record.address = be16(pdu + 1);
        record.count = be16(pdu + 3);
        break;
    case FnWriteSingle:
        record.address = be16(pdu + 1);
        record.count = 1;
        record.values.push_back(be16(pdu + 3));
        break;
    case FnWriteMultiple:
        record.address = be16(pdu + 1);
        record.count = be16(pdu + 3);
        if (pduLength < 6 || pdu[5] != 2 * record.count || pduLength != 6 + pdu[5]) {
            exception = ExIllegalValue;
            break;
        }
        for (int i = 0; i < record.count; ++i)
            record.values.push_back(be16(pdu + 6 + 2 * i));
        break;
    default:
        break;
    }
    if (!exception)
        exception = DriveModel::check(record.function, record.address, record.count);

    record.fault = takeFault();
    std::vector<quint16> readValues;
    if (record.fault == ServerFault::Exception)
        exception = ExDeviceFailure;
    else if (!exception && record.function == FnReadHolding)
        exception = model.readRegisters(record.address, record.count, readValues);
    else if (!exception && record.function == FnWriteSingle)
        exception = model.writeRegister(record.address, record.values.front());
    else if (!exception && record.function == FnWriteMultiple)
        exception = model.writeRegisters(record.address, record.values);
    record.exception = exception;
    record.read = readValues;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(record);
    }

    if (record.slave == MODBUS_BROADCAST_ADDRESS)
        return; // served, never answered
    if (!pause(replyDelayMs_) || record.fault == ServerFault::NoReply)
        return;
    if (const int baud = lineRate_; baud > 0) {
        // The request arrived here at once; on a real line the reply would be complete
        // only after both frames and the silence before each.
        const int replyLength = exception ? 5 : record.function == FnReadHolding ? 5 + 2 * record.count : 8;
        const double ms = exchangeMs(quint32(baud), {length, replyLength});
        if (!pauseUntil(received + std::chrono::microseconds(qint64(ms * 1000))))
            return;
    }

    if (record.fault == ServerFault::None || record.fault == ServerFault::Exception) {
        if (exception) {
            modbus_reply_exception(ctx_, request, exception);
            return;
        }
        for (std::size_t i = 0; i < readValues.size(); ++i)
            mapping_->tab_registers[record.address - RegFirst + i] = readValues[i];
        modbus_reply(ctx_, request, length, mapping_);
        return;
    }

    // The faulty replies are built by hand: libmodbus only sends good ones.
    std::vector<quint8> frame = {record.slave};
    if (exception) {
        frame.push_back(quint8(record.function | 0x80));
        frame.push_back(exception);
    } else if (record.function == FnReadHolding) {
        frame.push_back(record.function);
        frame.push_back(quint8(2 * readValues.size()));
        for (quint16 v : readValues) {
            frame.push_back(quint8(v >> 8));
            frame.push_back(quint8(v & 0xFF));
        }
    } else {
        frame.insert(frame.end(), pdu, pdu + 5); // echo: function, address, value or count
    }
    sendFrame(std::move(frame), record.fault);
}

void DriveServer::sendFrame(std::vector<quint8> frame, ServerFault fault)
{
    if (fault == ServerFault::WrongSlave)
        frame[0] = quint8(frame[0] % 247 + 1);
    const quint16 crc = ModbusCrc16(frame.data(), qint16(frame.size()));
    frame.push_back(quint8(crc & 0xFF));
    frame.push_back(quint8(crc >> 8));
    if (fault == ServerFault::BadCrc)
        frame[frame.size() - 2] ^= 0xFF;

    if (fault == ServerFault::Split) {
        const std::size_t half = frame.size() / 2;
        writeAll(frame.data(), half);
        if (pause(splitPauseMs_))
            writeAll(frame.data() + half, frame.size() - half);
        return;
    }
    if (fault == ServerFault::Garbage) {
        // Noise on the line between the request and the reply, without the slave
        // address in it.
        static const quint8 noise[] = {0x00, 0xFF, 0x55, 0xAA, 0x10, 0x06};
        std::vector<quint8> line(std::begin(noise), std::end(noise));
        line.insert(line.end(), frame.begin(), frame.end());
        writeAll(line.data(), line.size());
        return;
    }
    writeAll(frame.data(), frame.size());
}

void DriveServer::writeAll(const quint8 *data, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd_, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // nobody listening: the reply is lost, as on an open line
        data += n;
        length -= std::size_t(n);
    }
}
