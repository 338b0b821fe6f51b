#pragma once
// Serves one DriveModel as a Modbus RTU slave on a serial device or on a pseudo-terminal
// of its own, from a background thread; more drives at addresses of their own may share
// the line, as on a multi-drop RS-485 bus. Faults on demand let tests and engineers see how
// the master copes with a misbehaving drive.
#include "DriveModel.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct _modbus;
struct _modbus_mapping_t;

enum class ServerFault {
    None,
    NoReply,     // the request is served, the reply never leaves
    BadCrc,      // the reply's CRC is wrong
    Exception,   // exception 04 (device failure) instead of serving the request
    Split,       // the reply in two halves with a pause between them
    WrongSlave,  // the reply carries another slave address
    Garbage,     // line noise before the reply
};

// One request as the drive received it.
struct ServedRequest {
    quint8 slave = 0;
    quint8 function = 0;
    quint16 address = 0;
    quint16 count = 0;
    std::vector<quint16> values; // written values (function codes 06 and 16)
    std::vector<quint16> read;   // what a read (03) returned, when it was served
    quint8 exception = 0;        // what the drive refused it with, 0 when served
    ServerFault fault = ServerFault::None;
    std::chrono::steady_clock::time_point received{}; // when the whole request had arrived
};

struct ServerOptions {
    QString device;          // serial device to open; empty: create a pseudo-terminal
    int baud = 9600;         // for a serial device
    quint8 slave = 1;
    int replyDelayMs = 0;    // pause between request and reply
    int splitPauseMs = 400;  // between the halves of a split reply
    int lineRate = 0;        // baud rate whose pace the replies keep; 0: as fast as the line here
};

class DriveServer {
public:
    explicit DriveServer(DriveModel &model);
    ~DriveServer();
    DriveServer(const DriveServer &) = delete;
    DriveServer &operator=(const DriveServer &) = delete;

    // Opens the line and starts serving; false with errorString() when the line cannot be opened.
    bool start(const ServerOptions &options = {});
    // Stops serving, joins the thread and releases the line. Harmless when not running.
    void stop();
    bool isRunning() const { return thread_.joinable(); }

    // The device the master opens: the pseudo-terminal's slave side (/dev/pts/N) or the
    // serial device given.
    QString path() const { return path_; }
    QString errorString() const { return error_; }

    // Run-time settings, safe from any thread. A new slave address is in force when
    // setSlave returns (the serving thread takes it up between requests).
    void setSlave(quint8 slave);
    // Another drive on the same line, answering at its own address from its own model
    // (which must outlive the server). Call before start(); the faults and the pace
    // apply to every drive alike.
    void addDrive(quint8 slave, DriveModel &model);
    void setReplyDelay(int ms);
    void setSplitPause(int ms);
    // Each reply is held until the request and the reply would have taken on a real
    // line at this baud rate (8N1, with the silence before each frame); 0 turns it off.
    void setLineRate(int baud);
    // The fault applies to the next `requests` replies, or until cleared when negative;
    // with `after`, only once that many more requests have been served well (a
    // download that breaks off midway).
    void setFault(ServerFault fault, int requests = -1, int after = 0);
    void clearFault() { setFault(ServerFault::None); }

    std::vector<ServedRequest> requests() const;
    std::size_t requestCount() const;
    void clearRequests();
    // The requests served so far, and the log emptied: a long run keeps no more of it
    // than it looks at.
    std::vector<ServedRequest> takeRequests();

private:
    void run();
    void serve(DriveModel &model, const quint8 *request, int length);
    // One frame from the line: its length, 0 when nothing whole came (silence, a lone
    // byte, a frame cut short), -1 when the line cannot be read.
    int receiveFrame(quint8 *frame);
    // Up to count bytes, the first within firstWaitMs, each further one within the
    // silence that ends a frame; how many came, or -1.
    int readBytes(quint8 *to, int count, int firstWaitMs);
    // A whole frame to the drive at its address; nothing for a garbled one or one for
    // an address nobody here has.
    void dispatch(const quint8 *request, int length);
    ServerFault takeFault();
    void sendFrame(std::vector<quint8> frame, ServerFault fault);
    bool pause(int ms); // false when stopping
    bool pauseUntil(std::chrono::steady_clock::time_point until); // false when stopping
    void writeAll(const quint8 *data, std::size_t length);

    DriveModel &model_;
    std::vector<std::pair<quint8, DriveModel *>> otherDrives_;
    // Bytes read from the line that are not a frame yet (serving thread only).
    quint8 heldBytes_[2 * 260] = {};
    int held_ = 0;
    _modbus *ctx_ = nullptr;
    _modbus_mapping_t *mapping_ = nullptr; // the registers modbus_reply serves from
    int fd_ = -1;
    bool ownFd_ = false; // the pty master, closed here rather than by libmodbus
    QString path_;
    QString error_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    std::atomic<int> slave_{1};
    int activeSlave_ = 1; // the address libmodbus filters on; under mutex_
    std::condition_variable slaveApplied_;
    std::atomic<int> replyDelayMs_{0};
    std::atomic<int> splitPauseMs_{400};
    std::atomic<int> lineRate_{0};

    mutable std::mutex mutex_;
    ServerFault fault_ = ServerFault::None;
    int faultLeft_ = -1;
    int faultAfter_ = 0; // requests still served well before the fault begins
    std::vector<ServedRequest> log_;
    std::chrono::steady_clock::time_point lastAdvance_;
};
