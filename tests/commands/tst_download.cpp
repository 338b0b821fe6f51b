// The download chain: seed read, unlock answer, the parameter writes one per
// acknowledgement, and the watched full read at the end.
#include "LinkFixture.h"
#include "commands/Download.h"
#include "commands/DriveCommands.h"
#include "commands/Unlock.h"

#include <QtTest>

namespace {

constexpr quint16 Seed = 0x4321;

// Drive-side values that the final full read brings back.
quint16 driveValue(int i)
{
    return static_cast<quint16>(0x0300 + i);
}

// A drive that answers what the link wrote: the seed read with Seed, each write with
// its echo, the full read with driveValue. Answers at most `limit` requests.
struct AnsweringDrive {
    LinkFixture &f;
    int answered = 0;

    void answer(int limit = 1000)
    {
        while (answered < f.port.written.size() && answered < limit) {
            const QByteArray request = f.port.written.at(answered++);
            if (quint8(request[1]) == FnWriteSingle) {
                f.port.deliver(LinkFixture::ackOf(request));
            } else if (request == readHoldingFrame(1, RegUnlockSeed, 1)) {
                const char seed[] = {1, FnReadHolding, 2, char(Seed >> 8), char(Seed & 0xFF)};
                f.port.deliver(LinkFixture::reply(QByteArray(seed, sizeof seed)));
            } else {
                QCOMPARE(request, readHoldingFrame(1, RegFirst, FullReadCount));
                f.port.deliver(LinkFixture::fullReadReply(1, driveValue));
            }
        }
    }
};

// An image whose words all differ, with a RegCommand word that must not be sent.
void fillImage(ParameterImage &image)
{
    for (int i = 0; i < ImageWords; ++i)
        image.setWord(static_cast<quint16>(RegFirst + i), static_cast<quint16>(0x1100 + 3 * i));
    image.setWord(RegCommand, 0xDEAD);
}

} // namespace

class DownloadTest : public QObject {
    Q_OBJECT

private slots:
    // The table writes exactly the registers the register map marks for download,
    // in ascending order, with the signal polarity twice and the answer only in row 0.
    void tableAgreesWithRegisterMap()
    {
        QList<quint16> marked;
        for (const RegisterInfo &row : RegisterMap)
            if (row.download)
                for (int c = 0; c < row.count; ++c)
                    marked << static_cast<quint16>(row.address + c);

        QList<quint16> written;
        for (int r = 0; r < DownloadRows; ++r) {
            const DownloadRow &row = DownloadTable[std::size_t(r)];
            QCOMPARE(row.source == DownloadRow::Source::Answer, r == 0);
            if (r > 0 && row.reg == DownloadTable[std::size_t(r - 1)].reg)
                QCOMPARE(row.reg, RegSignalPolarity);
            else
                written << row.reg;
        }
        QCOMPARE(written, marked);
        QCOMPARE(written.size(), 34); // the unlock answer and 33 parameter registers
    }

    void fullDownload()
    {
        LinkFixture f;
        fillImage(f.image);
        const ParameterImage loaded = f.image;
        f.window.gaugeValue = 64;
        Download download(f.link, f.image);
        AnsweringDrive drive{f};

        download.start();
        QCOMPARE(f.window.gauge(), 0); // while the seed read is outstanding
        QVERIFY(f.watchdog.isArmed());
        drive.answer();

        // 37 requests: the seed read, the rows in table order with the values of the
        // image (row 0 the answer to the drive's seed), and the full read.
        QCOMPARE(f.port.written.size(), 37);
        QCOMPARE(f.port.written.first(), readHoldingFrame(1, RegUnlockSeed, 1));
        QCOMPARE(f.port.written.at(1), writeSingleFrame(1, RegCommand, unlockAnswer(Seed)));
        QCOMPARE(download.UnlockAnswer(), unlockAnswer(Seed));
        for (int r = 1; r < DownloadRows; ++r) {
            const quint16 reg = DownloadTable[std::size_t(r)].reg;
            QCOMPARE(f.port.written.at(1 + r), writeSingleFrame(1, reg, loaded.word(reg)));
        }
        QCOMPARE(f.port.written.last(), readHoldingFrame(1, RegFirst, FullReadCount));
        QCOMPARE(f.port.written.at(29), f.port.written.at(30)); // the polarity, twice

        // Frame log: each write's line followed by its count and two blanks.
        QCOMPARE(f.window.log.size(), 1 + 2 * DownloadRows + 1);
        for (int k = 1; k <= DownloadRows; ++k) {
            QCOMPARE(f.window.log.at(2 * k - 1), frameLogText(f.port.written.at(k)));
            QCOMPARE(f.window.log.at(2 * k), QString::number(k) + QStringLiteral("  "));
        }

        // 0 at the start, 80 * k / 35 after write k, 100 for the final read.
        const QList<int> &gauge = f.window.gaugeHistory;
        QCOMPARE(gauge.size(), 37);
        QCOMPARE(gauge.at(0), 0);
        QCOMPARE(gauge.at(1), 2);
        QCOMPARE(gauge.at(2), 4);
        QCOMPARE(gauge.at(17), 38);
        QCOMPARE(gauge.at(35), 80);
        QCOMPARE(gauge.at(36), 100);

        // The final read was watched and its reply displayed.
        QCOMPARE(f.watchdog.period(), 300);
        QCOMPARE(QString::fromLatin1(f.link.timeoutName()), QStringLiteral("DoNothing")); // the read is back
        QCOMPARE(f.window.displays, 1);
        QCOMPARE(f.image.word(RegCurrentGain), driveValue(1));
        QCOMPARE(f.window.gauge(), 100);
        QCOMPARE(download.DownloadPosition(), 35);
        QVERIFY(f.window.messages.isEmpty());
    }

    // Without an acknowledgement the download stops where it is and says so, once:
    // how far it got, the gauge at 0; a late echo of the stopped step moves nothing on.
    void missingAcknowledgementStopsTheDownload_data()
    {
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("written");
        QTest::newRow("seed read unanswered") << 0 << 0 << 0;
        QTest::newRow("row 9 unanswered") << 10 << 10 << 9;
        QTest::newRow("last row unanswered") << 35 << 35 << 34;
    }
    void missingAcknowledgementStopsTheDownload()
    {
        QFETCH(int, answers);
        QFETCH(int, position);
        QFETCH(int, written);
        LinkFixture f;
        Download download(f.link, f.image);
        AnsweringDrive drive{f};
        download.start();
        drive.answer(answers);
        QVERIFY(f.watchdog.tick());
        QCOMPARE(f.port.written.size(), answers + 1);
        QCOMPARE(download.DownloadPosition(), position);
        QCOMPARE(f.window.gauge(), 0);
        QCOMPARE(f.window.messages,
                 QStringList{QStringLiteral("通信超时\n下载中断：已写入 %1/35 项，驱动器参数不完整，请重新下载").arg(written)});
        drive.answer(); // the late reply
        QCOMPARE(f.port.written.size(), answers + 1);
        QCOMPARE(f.window.messages.size(), 1);
        QVERIFY(!f.watchdog.tick());
    }

    // A drive that refuses a row, or an echo garbled on the line, stops the download
    // with the reason and how far it got; a later echo moves nothing on.
    void answeredRowStopsTheDownload_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused") << true << QStringLiteral("驱动器拒绝了请求：非法数据值 (异常码 03)");
        QTest::newRow("garbled echo") << false << QStringLiteral("返回帧格式错误!");
    }
    void answeredRowStopsTheDownload()
    {
        QFETCH(bool, refused);
        QFETCH(QString, reason);
        LinkFixture f;
        Download download(f.link, f.image);
        AnsweringDrive drive{f};
        download.start();
        drive.answer(4);
        QByteArray garbled = f.port.written.last(); // a write's echo is the request itself
        garbled[garbled.size() - 1] = char(garbled.at(garbled.size() - 1) ^ 0xFF);
        f.port.deliver(refused ? LinkFixture::reply(QByteArray::fromHex("018603")) : garbled);
        drive.answered = int(f.port.written.size());
        QCOMPARE(f.port.written.size(), 5);
        QCOMPARE(f.window.messages,
                 QStringList{reason + QStringLiteral("\n下载中断：已写入 3/35 项，驱动器参数不完整，请重新下载")});
        QCOMPARE(f.window.gauge(), 0);
        QVERIFY(!f.link.transactionPending());
        f.port.deliver(LinkFixture::ackOf(f.port.written.last())); // an echo after all
        QCOMPARE(f.port.written.size(), 5);
        QCOMPARE(download.DownloadPosition(), 4);
    }

    // Another request takes over the acknowledgement: the late echo of the pending
    // row runs the other request's continuation and the download stops at that row.
    void otherRequestStopsTheDownload()
    {
        LinkFixture f;
        Download download(f.link, f.image);
        DriveCommands commands(f.link);
        AnsweringDrive drive{f};
        download.start();
        drive.answer(5);
        QCOMPARE(f.port.written.size(), 6);
        commands.send(DriveCommand::SaveEeprom);
        drive.answer();
        QCOMPARE(f.port.written.size(), 7);
        QCOMPARE(f.port.written.last(), writeSingleFrame(1, RegCommand, CmdSaveEeprom));
        QCOMPARE(download.DownloadPosition(), 5);
    }

    // A new download starts again from row 0 with a fresh seed.
    void restartBeginsAtRowZero()
    {
        LinkFixture f;
        Download download(f.link, f.image);
        AnsweringDrive drive{f};
        download.start();
        drive.answer(8);
        drive.answered = int(f.port.written.size()); // row 7 never acknowledged
        download.start();
        QCOMPARE(download.DownloadPosition(), 0);
        QCOMPARE(f.window.gauge(), 0);
        drive.answer();
        QCOMPARE(f.port.written.at(9), readHoldingFrame(1, RegUnlockSeed, 1));
        QCOMPARE(f.port.written.at(10), writeSingleFrame(1, RegCommand, unlockAnswer(Seed)));
        QCOMPARE(download.DownloadPosition(), 35);
    }
};

QTEST_GUILESS_MAIN(DownloadTest)
#include "tst_download.moc"
