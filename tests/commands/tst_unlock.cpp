// The write-unlock answer shared by the tool and the simulated drive.
#include "commands/Unlock.h"
#include "commands/UnlockConstants.h"

#include <QtTest>

class UnlockTest : public QObject {
    Q_OBJECT

private slots:
    // Seeds around the firmware offset show the subtraction wrapping and the mask applied
    // to the whole word, whatever constants the build was given.
    void answerAroundOffset_data()
    {
        constexpr quint16 offset = UnlockOffset;
        constexpr quint16 mask = UnlockMask;
        QTest::addColumn<quint16>("seed");
        QTest::addColumn<quint16>("answer");
        QTest::newRow("seed equals offset") << offset << mask;
        QTest::newRow("one above") << quint16(offset + 1) << quint16(mask ^ 0x0001);
        QTest::newRow("one below wraps") << quint16(offset - 1) << quint16(mask ^ 0xFFFF);
        QTest::newRow("high bit of the difference")
            << quint16(offset + 0x8000) << quint16(mask ^ 0x8000);
    }
    void answerAroundOffset()
    {
        QFETCH(quint16, seed);
        QFETCH(quint16, answer);
        QCOMPARE(unlockAnswer(seed), answer);
    }

    // Worked values for the default firmware constants 0x1A2B and 0x5AA5.
    void answerForDefaultConstants_data()
    {
        QTest::addColumn<quint16>("seed");
        QTest::addColumn<quint16>("answer");
        QTest::newRow("seed 0") << quint16(0x0000) << quint16(0xBF70);   // 0xE5D5 ^ 0x5AA5
        QTest::newRow("seed 0x1234") << quint16(0x1234) << quint16(0xA2AC); // 0xF809 ^ 0x5AA5
        QTest::newRow("seed 0xFFFF") << quint16(0xFFFF) << quint16(0xBF71); // 0xE5D4 ^ 0x5AA5
    }
    void answerForDefaultConstants()
    {
        if (UnlockOffset != 0x1A2B || UnlockMask != 0x5AA5)
            QSKIP("the build uses other firmware constants");
        QFETCH(quint16, seed);
        QFETCH(quint16, answer);
        QCOMPARE(unlockAnswer(seed), answer);
    }
};

QTEST_GUILESS_MAIN(UnlockTest)
#include "tst_unlock.moc"
