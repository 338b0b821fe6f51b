// The command buttons' requests and their follow-ups.
#include "LinkFixture.h"
#include "commands/DriveCommands.h"
#include "commands/Unlock.h"

#include <QtTest>

Q_DECLARE_METATYPE(DriveCommand)

namespace {
const QByteArray FullRead = QByteArray::fromHex("01038000 00372DDC");
}

class DriveCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // The frame each command puts on the line for slave 1, and the follow-up it leaves
    // for the acknowledgement. None of them arms the watchdog or moves the gauge.
    void commandFrames_data()
    {
        QTest::addColumn<DriveCommand>("command");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("followUp");
        QTest::newRow("save to EEPROM") << DriveCommand::SaveEeprom << QByteArray::fromHex("0106800000116006")
                                        << QStringLiteral("DoNothing");
        QTest::newRow("restore defaults") << DriveCommand::RestoreDefaults
                                          << QByteArray::fromHex("0106800000122007")
                                          << QStringLiteral("RepeatRestoreDefaults");
        QTest::newRow("software disable") << DriveCommand::SoftwareDisable
                                          << QByteArray::fromHex("010680100040A03F") << QStringLiteral("DoNothing");
        QTest::newRow("software enable") << DriveCommand::SoftwareEnable << QByteArray::fromHex("010680100000A1CF")
                                         << QStringLiteral("Reread");
        QTest::newRow("clear alarms") << DriveCommand::ClearAlarms << QByteArray::fromHex("010680100000A1CF")
                                      << QStringLiteral("Reread");
    }
    void commandFrames()
    {
        QFETCH(DriveCommand, command);
        QFETCH(QByteArray, frame);
        QFETCH(QString, followUp);
        LinkFixture f;
        f.window.gaugeValue = 37;
        DriveCommands commands(f.link);
        commands.send(command);
        QCOMPARE(f.port.written, QList<QByteArray>{frame});
        QCOMPARE(QString::fromLatin1(f.link.ackName()), followUp);
        QCOMPARE(QString::fromLatin1(f.link.timeoutName()), QStringLiteral("CommTimeout"));
        QVERIFY(f.watchdog.isArmed()); // watched like every request
        QCOMPARE(f.window.gauge(), 37);
        QVERIFY(f.window.gaugeHistory.isEmpty());
        QVERIFY(f.window.messages.isEmpty());
    }

    // Enable and clear alarms: the write of 0, then on its acknowledgement a full read
    // that refreshes the image and the display.
    void enableAndClearReadBack_data()
    {
        QTest::addColumn<DriveCommand>("command");
        QTest::newRow("software enable") << DriveCommand::SoftwareEnable;
        QTest::newRow("clear alarms") << DriveCommand::ClearAlarms;
    }
    void enableAndClearReadBack()
    {
        QFETCH(DriveCommand, command);
        LinkFixture f;
        DriveCommands commands(f.link);
        commands.send(command);
        QCOMPARE(f.port.written.size(), 1);
        f.port.deliver(LinkFixture::ackOf(f.port.written.last()));
        QCOMPARE(f.port.written.size(), 2);
        QCOMPARE(f.port.written.last(), FullRead);
        QVERIFY(f.watchdog.isArmed());
        f.port.deliver(LinkFixture::fullReadReply(1, [](int i) { return quint16(i == 0x10 ? 0 : 7); }));
        QCOMPARE(f.window.displays, 1);
        QCOMPARE(f.image.word(RegCurrentGain), quint16(7));
        QCOMPARE(f.port.written.size(), 2);
    }

    // The second restore-defaults write goes out only on the first acknowledgement,
    // and its own acknowledgement ends the sequence.
    void restoreDefaultsRepeatsOnceAfterAcknowledgement()
    {
        LinkFixture f;
        DriveCommands commands(f.link);
        commands.send(DriveCommand::RestoreDefaults);
        const QByteArray frame = f.port.written.first();

        f.port.deliver(LinkFixture::ackOf(frame));
        QCOMPARE(f.port.written, (QList<QByteArray>{frame, frame}));
        QCOMPARE(QString::fromLatin1(f.link.ackName()), QStringLiteral("DoNothing"));

        f.port.deliver(LinkFixture::ackOf(frame));
        QCOMPARE(f.port.written.size(), 2);
        QVERIFY(f.window.messages.isEmpty());
        QVERIFY(!f.link.transactionPending());
    }

    // Without an acknowledgement the write is sent once, and the user is told.
    void restoreDefaultsWithoutReplyIsSentOnce()
    {
        LinkFixture f;
        DriveCommands commands(f.link);
        commands.send(DriveCommand::RestoreDefaults);
        QVERIFY(f.watchdog.tick());
        QCOMPARE(f.port.written.size(), 1);
        QCOMPARE(f.window.messages, QStringList{QStringLiteral("通信超时")});
    }

    // The answer comes from the seed word of the image at the press: 0 before any read.
    void unlockAnswersTheImageSeed_data()
    {
        QTest::addColumn<quint16>("seed");
        QTest::newRow("before any read") << quint16(0);
        QTest::newRow("seed from a read") << quint16(0x9C41);
    }
    void unlockAnswersTheImageSeed()
    {
        QFETCH(quint16, seed);
        LinkFixture f;
        if (seed != 0)
            f.image.setWord(RegUnlockSeed, seed);
        DriveCommands commands(f.link);
        commands.unlock(f.image.word(RegUnlockSeed));
        QCOMPARE(f.port.written, QList<QByteArray>{writeSingleFrame(1, RegCommand, unlockAnswer(seed))});
        QCOMPARE(QString::fromLatin1(f.link.ackName()), QStringLiteral("DoNothing"));
        QCOMPARE(f.image.word(RegCommand), quint16(0)); // sent, not kept
    }

    // One byte 0x01 and nothing else: no address, no CRC, no log line, and the
    // continuations of the request before it stay installed.
    void resetByteAlone()
    {
        LinkFixture f;
        DriveCommands commands(f.link);
        commands.send(DriveCommand::RestoreDefaults);
        const QStringList log = f.window.log;
        commands.resetByte();
        QCOMPARE(f.port.written.size(), 2);
        QCOMPARE(f.port.written.last(), QByteArray(1, '\x01'));
        QCOMPARE(QString::fromLatin1(f.link.ackName()), QStringLiteral("RepeatRestoreDefaults"));
        QCOMPARE(QString::fromLatin1(f.link.timeoutName()), QStringLiteral("CommTimeout"));
        QCOMPARE(f.window.log, log);
    }

    // A command pressed on a closed port sends nothing but still replaces the
    // continuations, silently.
    void closedPortStillReplacesContinuations()
    {
        LinkFixture f;
        f.port.open = false;
        f.link.watchedFullRead(50, f.link.GaugeFull);
        DriveCommands commands(f.link);
        commands.send(DriveCommand::SoftwareDisable);
        QVERIFY(f.port.written.isEmpty());
        QCOMPARE(QString::fromLatin1(f.link.ackName()), QStringLiteral("DoNothing"));
        QVERIFY(f.window.messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(DriveCommandsTest)
#include "tst_drivecommands.moc"
