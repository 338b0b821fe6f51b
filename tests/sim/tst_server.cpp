// The simulated drive served over a pseudo-terminal to a real Modbus RTU master.
#include "DriveServer.h"
#include "link/ModbusFrames.h"

#include <modbus.h>

#include <QtTest>
#include <memory>
#include <thread>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int ClientTimeoutMs = 200;
constexpr int ClientByteTimeoutMs = 50;
constexpr int SplitPauseMs = 150; // longer than the client's byte timeout

struct Client {
    modbus_t *ctx = nullptr;
    explicit Client(const QString &path, int slave = 1)
    {
        ctx = modbus_new_rtu(path.toLocal8Bit().constData(), 9600, 'N', 8, 1);
        if (!ctx)
            return;
        modbus_set_slave(ctx, slave);
        modbus_set_response_timeout(ctx, 0, ClientTimeoutMs * 1000);
        modbus_set_byte_timeout(ctx, 0, ClientByteTimeoutMs * 1000);
        if (modbus_connect(ctx) != 0) {
            modbus_free(ctx);
            ctx = nullptr;
        }
    }
    ~Client()
    {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
    // Full read; the count read or -1 with errno.
    int fullRead(quint16 *regs) { return modbus_read_registers(ctx, RegFirst, FullReadCount, regs); }
};

} // namespace

class ServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DriveModel> model;
    std::unique_ptr<DriveServer> server;
    std::unique_ptr<Client> client;

private slots:
    void init()
    {
        model = std::make_unique<DriveModel>();
        server = std::make_unique<DriveServer>(*model);
        ServerOptions options;
        options.splitPauseMs = SplitPauseMs;
        QVERIFY2(server->start(options), qPrintable(server->errorString()));
        QVERIFY(server->path().startsWith(QLatin1String("/dev/pts/")));
        client = std::make_unique<Client>(server->path());
        QVERIFY(client->ctx);
    }
    void cleanup()
    {
        client.reset();
        server->stop();
        QVERIFY(!server->isRunning());
        server.reset();
        model.reset();
    }

    void servesReadsAndWrites()
    {
        quint16 regs[FullReadCount] = {};
        QCOMPARE(client->fullRead(regs), FullReadCount);
        const auto words = model->snapshot();
        QCOMPARE(regs[RegDriveType - RegFirst], quint16(0x0441));
        for (quint16 reg : {RegCommand, RegPeakCurrent, RegSpeedLimit, RegRevision, RegSpeedScale})
            QCOMPARE(regs[reg - RegFirst], words[reg - RegFirst]);

        QCOMPARE(modbus_write_register(client->ctx, RegCurrentGain, 1234), 1);
        const quint16 limit[2] = {0x0D40, 0x0003};
        QCOMPARE(modbus_write_registers(client->ctx, RegSpeedLimit, 2, limit), 2);
        QCOMPARE(model->word(RegCurrentGain), quint16(1234));
        QCOMPARE(model->word(RegSpeedLimit + 1), quint16(0x0003));

        const auto log = server->requests();
        QCOMPARE(log.size(), std::size_t(3));
        QCOMPARE(log[0].function, FnReadHolding);
        QCOMPARE(log[0].count, quint16(FullReadCount));
        QCOMPARE(log[1].function, FnWriteSingle);
        QCOMPARE(log[1].address, RegCurrentGain);
        QCOMPARE(log[1].values, std::vector<quint16>{1234});
        QCOMPARE(log[2].function, FnWriteMultiple);
        QCOMPARE(log[2].values, std::vector<quint16>({0x0D40, 0x0003}));
    }

    void refusesWithExceptions()
    {
        QCOMPARE(modbus_write_register(client->ctx, RegBusVoltage, 0), -1);
        QCOMPARE(errno, EMBXILADD);
        quint16 regs[4];
        QCOMPARE(modbus_read_registers(client->ctx, RegLast, 2, regs), -1);
        QCOMPARE(errno, EMBXILADD);
        const quint8 readExceptionStatus[] = {1, 0x07};
        QVERIFY(modbus_send_raw_request(client->ctx, readExceptionStatus, 2) > 0);
        quint8 reply[MODBUS_RTU_MAX_ADU_LENGTH];
        QCOMPARE(modbus_receive_confirmation(client->ctx, reply), 5);
        QCOMPARE(reply[1], quint8(0x87));
        QCOMPARE(reply[2], ExIllegalFunction);
        QCOMPARE(server->requests().back().exception, ExIllegalFunction);
    }

    // The master's lone wake-up byte, 150 ms before its first request, is not taken as
    // the start of that request.
    void wakeUpByteIsDropped()
    {
        const char zero = 0;
        QCOMPARE(::write(modbus_get_socket(client->ctx), &zero, 1), ssize_t(1));
        QThread::msleep(150);
        quint16 regs[FullReadCount];
        QCOMPARE(client->fullRead(regs), FullReadCount);
    }

    // Each fault spoils exactly the next reply; the request after it is served normally.
    void faultsSpoilTheReply_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("clientError");
        QTest::newRow("no reply") << int(ServerFault::NoReply) << 0 << ETIMEDOUT;
        QTest::newRow("bad CRC") << int(ServerFault::BadCrc) << 0 << EMBBADCRC;
        QTest::newRow("device failure") << int(ServerFault::Exception) << 0 << EMBXSFAIL;
        QTest::newRow("split reply") << int(ServerFault::Split) << 0 << ETIMEDOUT;
        QTest::newRow("other slave answers") << int(ServerFault::WrongSlave) << 0 << EMBBADSLAVE;
        QTest::newRow("reply too late") << int(ServerFault::None) << ClientTimeoutMs + 100 << ETIMEDOUT;
    }
    void faultsSpoilTheReply()
    {
        QFETCH(int, fault);
        QFETCH(int, delayMs);
        QFETCH(int, clientError);
        server->setFault(ServerFault(fault), 1);
        server->setReplyDelay(delayMs);
        quint16 regs[FullReadCount];
        QCOMPARE(client->fullRead(regs), -1);
        QCOMPARE(errno, clientError);
        QCOMPARE(server->requests().back().fault, ServerFault(fault));

        // Let the late half or the late reply arrive, then drop it before the next request.
        server->setReplyDelay(0);
        QThread::msleep(std::max(SplitPauseMs, delayMs) + 50);
        modbus_flush(client->ctx);
        QCOMPARE(client->fullRead(regs), FullReadCount);
        QCOMPARE(server->requests().back().fault, ServerFault::None);
    }

    void faultLastsUntilCleared()
    {
        server->setFault(ServerFault::NoReply);
        quint16 regs[FullReadCount];
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(client->fullRead(regs), -1);
            QCOMPARE(errno, ETIMEDOUT);
        }
        server->clearFault();
        QCOMPARE(client->fullRead(regs), FullReadCount);
    }

    void slaveAddressChangesAtRunTime()
    {
        server->setSlave(5);
        quint16 regs[FullReadCount];
        QCOMPARE(client->fullRead(regs), -1);
        QCOMPARE(errno, ETIMEDOUT);
        QCOMPARE(modbus_set_slave(client->ctx, 5), 0);
        QCOMPARE(client->fullRead(regs), FullReadCount);
        QCOMPARE(server->requests().back().slave, quint8(5));
    }

    // Several drives on one line, a master that sends its next request the moment a
    // reply is in (as ours does, and a scan whose wait for a silent address is a few
    // milliseconds): every request to a drive here is answered by that drive, each one
    // once, and a request to an address nobody has gets nothing.
    void severalDrivesAnswerBackToBack()
    {
        DriveModel two(QString(), 2);
        DriveModel five(QString(), 5);
        DriveServer bus(*model);
        bus.addDrive(2, two);
        bus.addDrive(5, five);
        QVERIFY2(bus.start(), qPrintable(bus.errorString()));
        const int fd = ::open(bus.path().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        QVERIFY(fd >= 0);
        termios raw{};
        tcgetattr(fd, &raw);
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
        // What comes within ms, read as it comes.
        const auto receive = [fd](int bytes, int ms) {
            QByteArray got;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (got.size() < bytes) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    until - std::chrono::steady_clock::now());
                pollfd wait{fd, POLLIN, 0};
                if (left.count() <= 0 || ::poll(&wait, 1, int(left.count())) <= 0)
                    break;
                char buffer[64];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                got.append(buffer, int(n));
            }
            return got;
        };
        const QList<int> addresses{2, 5, 1, 3, 2, 2, 4, 5, 1, 5, 2, 3, 5};
        int answered = 0;
        for (int round = 0; round < 4; ++round) {
            for (const int address : addresses) {
                const QByteArray request = readHoldingFrame(quint8(address), RegCommand, 1);
                QCOMPARE(::write(fd, request.constData(), size_t(request.size())), ssize_t(request.size()));
                const bool present = address == 1 || address == 2 || address == 5;
                // A silent address gets a scan's short wait; a reply is awaited in full.
                const QByteArray reply = receive(7, present ? 500 : 5);
                if (!present) {
                    QVERIFY2(reply.isEmpty(), qPrintable(QStringLiteral("address %1").arg(address)));
                    continue;
                }
                QCOMPARE(reply.size(), 7);
                QCOMPARE(quint8(reply[0]), quint8(address));
                QCOMPARE(quint8(reply[1]), FnReadHolding);
                QCOMPARE(ModbusCrc16(reinterpret_cast<const quint8 *>(reply.constData()), 7), quint16(0));
                ++answered;
            }
        }
        QCOMPARE(answered, 4 * 10);
        QVERIFY(receive(1, 50).isEmpty()); // nothing answered twice
        ::close(fd);
        bus.stop();
    }

    // Closing and reopening the line, as the tool does at every port opening.
    void servesAgainAfterReopen()
    {
        client.reset();
        QThread::msleep(50); // the server sees nobody on the line meanwhile
        client = std::make_unique<Client>(server->path());
        QVERIFY(client->ctx);
        quint16 regs[FullReadCount];
        QCOMPARE(client->fullRead(regs), FullReadCount);
    }
};

QTEST_GUILESS_MAIN(ServerTest)
#include "tst_server.moc"
