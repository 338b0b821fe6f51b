// Arbitrary bytes in arbitrary chunks into the receive handler, with the watchdog
// ticking between chunks and the continuations a read, a staged write or a chain
// of requests would install.
//
// Input: a program of one-byte operations.
//   op % 5 == 0: deliver the next (n % 64) + 1 bytes as one chunk (n = next byte)
//   op % 5 == 1: one watchdog period passes
//   op % 5 == 2: a watched full read starts
//   op % 5 == 3: a staged write (06 or 16) goes out
//   op % 5 == 4: a chain: each acknowledgement sends the next write
#include "link/ModbusLink.h"
#include "modes/StagedWrites.h"

#include <cstdlib>

namespace {

class NullPort : public SerialPort {
public:
    void setCommName(const QString &) override {}
    QString commName() const override { return {}; }
    void setBaudRate(quint32) override {}
    quint32 baudRate() const override { return 9600; }
    void startComm() override {}
    void stopComm() override {}
    bool writeCommData(const char *, quint16 length) override { return length > 0; }
};

class QuietHost : public LinkHost {
public:
    void showMessage(const Notice &) override { ++messages; }
    void setGauge(int value) override { gauge_ = value; }
    int gauge() const override { return gauge_; }
    void logLine(const QString &) override {}
    void logAppend(const QString &) override {}
    void fullReadArrived(const Reply &reply) override
    {
        if (reply.registerCount() != FullReadCount)
            std::abort();
        ++displays;
    }
    int messages = 0;
    int displays = 0;

private:
    int gauge_ = 0;
};

// The edge of the work, as the session has it: an error is a message.
template <typename Work>
void guarded(QuietHost &host, Work &&work)
{
    try {
        work();
    } catch (const ReportedError &error) {
        host.showMessage(error.notice());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    NullPort port;
    ManualWatchdog watchdog;
    QuietHost window;
    ModbusLink link(port, watchdog, window);
    ParameterImage image;
    StagedWrites staged(link, image);
    link.setTerminalNumber(QStringLiteral("1"));
    link.takeTerminalAddress();
    int chainLeft = 0;
    Continuation chain;
    chain = {"Chain", [&] {
                 if (chainLeft-- > 0)
                     link.ModbusSetSigReg(quint16(RegFirst + chainLeft), 1, chain, link.CommTimeout);
             }};

    size_t i = 0;
    auto next = [&]() -> unsigned { return i < size ? data[i++] : 0; };
    while (i < size) {
        const unsigned op = next();
        guarded(window, [&] {
            switch (op % 6) {
            case 0: {
                const size_t n = std::min<size_t>(next() % 64 + 1, size - i);
                link.Comm1ReceiveData(reinterpret_cast<const char *>(data + i), quint16(n));
                i += n;
                break;
            }
            case 1:
                watchdog.tick();
                break;
            case 2:
                link.watchedFullRead(50, link.GaugeFull);
                break;
            case 3:
                if (op & 0x80)
                    staged.writeStagedCount(RegSpeedLimit, qint32(op * 1000));
                else
                    staged.writeStaged(RegSpeedGain, quint16(op));
                break;
            case 4:
                chainLeft = 35;
                link.ModbusReadMulReg(RegUnlockSeed, 1, chain, link.chainTimeout([] { return QString(); }));
                break;
            case 5: {
                // A poll in the background lane, the next one submitted from its reply.
                Request poll;
                poll.lane = Lane::Background;
                poll.address = RegSpeedCommand;
                poll.count = quint16(op % 40 + 2);
                poll.onReply = [&link, count = poll.count](const Reply &reply) {
                    if (reply.registerCount() != count)
                        std::abort();
                    Request again;
                    again.lane = Lane::Background;
                    again.address = RegSpeedCommand;
                    again.count = count;
                    link.submit(again);
                };
                link.submit(poll);
                break;
            }
            }
        });
        if (link.replyLength() < 0 || link.replyLength() > ModbusLink::ReplyBufferSize)
            std::abort();
    }
    return 0;
}
