// The simulated drive's registers, commands and motor.
#include "DriveModel.h"
#include "commands/Unlock.h"
#include "link/ModbusFrames.h"
#include "params/Conversions.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

qint32 countOf(const DriveModel &model, quint16 reg)
{
    return qint32(quint32(model.word(reg)) | quint32(model.word(quint16(reg + 1))) << 16);
}

// Runs the model for a while in steps of the server's typical idle wait.
void run(DriveModel &model, double seconds, double step = 0.1)
{
    for (double t = 0; t < seconds - 1e-9; t += step)
        model.advance(std::min(step, seconds - t));
}

constexpr quint16 SoftwareDisableBit = 0x0040;

} // namespace

class ModelTest : public QObject {
    Q_OBJECT

private slots:
    void defaultsDescribeASupportedDrive()
    {
        DriveModel model;
        QVERIFY(isSupportedDriveType(model.word(RegDriveType)));
        const quint16 k = model.word(RegSpeedScale);
        QCOMPARE(k, quint16(1000));
        QCOMPARE(CountToRpm(countOf(model, RegSpeedLimit), k), qint64(3000));
        QCOMPARE(model.word(RegInputMode) & 0xFF, 11);
        // Pole-pair code and hall arrangement the tool offers.
        QVERIFY(std::count(PolePairCodes.begin(), PolePairCodes.end(), model.word(RegMotorConfig) & 0xFF));
        QVERIFY((model.word(RegMotorConfig) >> 8) <= 1);
    }

    // Default ramp: 1.00 s from standstill to the 200000-count limit, so 200000 counts/s,
    // toward the internal setpoint of 66667 counts (1000 rpm). Stepping must not matter.
    void speedRampsTowardCommand_data()
    {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<int>("actual");
        QTest::newRow("at rest") << 0.0 << 0;
        QTest::newRow("a tenth of a second") << 0.1 << 20000;
        QTest::newRow("quarter second") << 0.25 << 50000;
        QTest::newRow("reaches the command") << 0.34 << 66667;
        QTest::newRow("holds it") << 2.0 << 66667;
    }
    void speedRampsTowardCommand()
    {
        QFETCH(double, elapsed);
        QFETCH(int, actual);
        DriveModel oneStep;
        oneStep.advance(elapsed);
        DriveModel manySteps;
        run(manySteps, elapsed, 0.01);
        QCOMPARE(countOf(oneStep, RegSpeedActual), actual);
        QCOMPARE(countOf(manySteps, RegSpeedActual), actual);
    }

    // Reversing brakes to standstill at the decel rate (0.50 s for the full span: 400000
    // counts/s), then runs up the other way at the accel rate.
    void reversalUsesDecelThenAccel()
    {
        DriveModel model;
        QCOMPARE(model.writeRegisters(RegInternalSpeed, {60000, 0}), quint8(0));
        run(model, 1.0);
        QCOMPARE(countOf(model, RegSpeedActual), 60000);
        model.setInputLevels(0b000111); // direction input high: reverse
        model.advance(0.1);
        QCOMPARE(countOf(model, RegSpeedCommand), -60000);
        QCOMPARE(countOf(model, RegSpeedActual), 20000);
        model.advance(0.15); // 0.05 s to stop, then 0.1 s of accel
        QCOMPARE(countOf(model, RegSpeedActual), -20000);
    }

    void softwareDisableStopsAndClearRestarts()
    {
        DriveModel model;
        run(model, 1.0);
        QCOMPARE(model.writeRegister(RegAlarm, AlarmSoftwareDisable), quint8(0));
        QCOMPARE(model.word(RegAlarm), SoftwareDisableBit);
        run(model, 0.5);
        QCOMPARE(countOf(model, RegSpeedCommand), 0);
        QCOMPARE(countOf(model, RegSpeedActual), 0);
        QCOMPARE(model.word(RegFeedbackCurrent), quint16(0));

        model.raiseAlarm(0x0008); // over-current latched on top of the disable
        QCOMPARE(model.word(RegAlarm), quint16(0x0048));
        QCOMPARE(model.writeRegister(RegAlarm, AlarmClearAndEnable), quint8(0));
        QCOMPARE(model.word(RegAlarm), quint16(0));
        run(model, 1.0);
        QCOMPARE(countOf(model, RegSpeedActual), 66667);
    }

    void measuredValuesFollowTheBench()
    {
        DriveModel model;
        model.setLoadCurrent(300);
        model.setAnalogInput(321);
        model.setPwmInput(8192);
        run(model, 2.0);
        QVERIFY(std::abs(qint16(model.word(RegFeedbackCurrent)) - 300) <= 3);
        QVERIFY(std::abs(model.word(RegBusVoltage) - 2400) <= 10);
        QVERIFY(std::abs(model.word(RegAnalogInputVoltage) - 321) <= 1);
        QCOMPARE(model.word(RegPwmDuty), quint16(8192));
    }

    // At 1000 rpm with 4 pole pairs the hall code steps every 2.5 ms; sampled at 0.7 ms
    // steps, every sample is a valid 120-degree code and successive codes differ in one bit.
    void hallAndInputsMoveWithTheMotor()
    {
        DriveModel model;
        run(model, 1.0);
        QSet<quint16> halls;
        QSet<quint16> inputs;
        quint16 previous = model.word(RegHallState);
        for (int i = 0; i < 3000; ++i) {
            model.advance(0.0007);
            const quint16 hall = model.word(RegHallState);
            QVERIFY2(hall != 0 && hall != 7, qPrintable(QString::number(hall)));
            QVERIFY(qPopulationCount(quint16(hall ^ previous)) <= 1);
            previous = hall;
            halls.insert(hall);
            inputs.insert(model.word(RegInputState));
        }
        QCOMPARE(halls.size(), 6);
        QVERIFY(inputs.size() > 1);

        model.writeRegister(RegAlarm, AlarmSoftwareDisable);
        run(model, 1.0);
        const auto stopped = model.word(RegHallState);
        run(model, 1.0);
        QCOMPARE(model.word(RegHallState), stopped);
    }

    void sameSeedSameDrive()
    {
        DriveModel a(QString(), 7);
        DriveModel b(QString(), 7);
        DriveModel c(QString(), 8);
        QCOMPARE(a.word(RegUnlockSeed), b.word(RegUnlockSeed));
        QVERIFY(a.word(RegUnlockSeed) != c.word(RegUnlockSeed));
        for (int i = 0; i < 50; ++i) {
            a.advance(0.05);
            b.advance(0.05);
            QCOMPARE(a.snapshot(), b.snapshot());
        }
    }

    void unlockAnswerIsChecked_data()
    {
        QTest::addColumn<bool>("rightAnswer");
        QTest::newRow("right answer") << true;
        QTest::newRow("wrong answer") << false;
    }
    void unlockAnswerIsChecked()
    {
        QFETCH(bool, rightAnswer);
        DriveModel model;
        QVERIFY(!model.lastUnlockAccepted().has_value());
        const quint16 seed = model.word(RegUnlockSeed);
        const quint16 identity = model.word(RegCommand);
        const quint16 answer = unlockAnswer(seed) ^ (rightAnswer ? 0 : 0x0100);
        QCOMPARE(model.writeRegister(RegCommand, answer), quint8(0));
        QCOMPARE(model.lastUnlockAccepted(), std::optional<bool>(rightAnswer));
        QVERIFY(model.word(RegUnlockSeed) != seed);
        QCOMPARE(model.word(RegCommand), identity);

        // The spent seed's answer no longer works.
        QCOMPARE(model.writeRegister(RegCommand, unlockAnswer(seed)), quint8(0));
        QCOMPARE(model.lastUnlockAccepted(), std::optional<bool>(false));
    }

    // The store keeps parameters across power cycles; restoring defaults leaves it alone.
    void saveAndRestoreDefaults_data()
    {
        QTest::addColumn<bool>("onFile");
        QTest::newRow("store in memory") << false;
        QTest::newRow("store on file") << true;
    }
    void saveAndRestoreDefaults()
    {
        QFETCH(bool, onFile);
        QTemporaryDir dir;
        const QString path = onFile ? dir.filePath(QStringLiteral("eeprom.bin")) : QString();
        const auto factory = DriveModel::defaults();
        const quint16 gainIndex = RegCurrentGain - RegFirst;
        {
            DriveModel model(path);
            model.writeRegister(RegCurrentGain, 999);
            model.writeRegisters(RegSpeedLimit, {0x0D40, 0x0003});
            QCOMPARE(model.writeRegister(RegCommand, CmdSaveEeprom), quint8(0));
            QCOMPARE(model.storedWords()[gainIndex], quint16(999));

            model.writeRegister(RegCurrentGain, 111);
            model.setWord(RegDriveType, 0x0304);
            QCOMPARE(model.writeRegister(RegCommand, CmdRestoreDefaults), quint8(0));
            QCOMPARE(model.word(RegCurrentGain), factory[gainIndex]);
            QCOMPARE(countOf(model, RegSpeedLimit), 200000);
            QCOMPARE(model.word(RegDriveType), quint16(0x0304)); // identity is no parameter
            QCOMPARE(model.storedWords()[gainIndex], quint16(999));
        }
        DriveModel powerCycled(path);
        QCOMPARE(powerCycled.word(RegCurrentGain), onFile ? quint16(999) : factory[gainIndex]);
        QCOMPARE(powerCycled.word(RegDriveType), factory[RegDriveType - RegFirst]);
    }

    void requestsAreCheckedAsTheDriveDoes_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("exception");
        QTest::newRow("full read") << 3 << 0x8000 << 55 << 0;
        QTest::newRow("read the whole map") << 3 << 0x8000 << 118 << 0;
        QTest::newRow("read below the map") << 3 << 0x7FFF << 2 << 2;
        QTest::newRow("read past the map") << 3 << 0x8070 << 7 << 2;
        QTest::newRow("read nothing") << 3 << 0x8000 << 0 << 3;
        QTest::newRow("write bus voltage") << 6 << 0x8007 << 1 << 2;
        QTest::newRow("write unlock seed") << 6 << 0x802C << 1 << 2;
        QTest::newRow("write speed command pair") << 16 << 0x800A << 2 << 2;
        QTest::newRow("write run over a drive register") << 16 << 0x8005 << 3 << 2;
        QTest::newRow("write past the map") << 16 << 0x8075 << 2 << 2;
        QTest::newRow("write speed limit pair") << 16 << 0x8017 << 2 << 0;
        QTest::newRow("write an unused word") << 6 << 0x8023 << 1 << 0;
        QTest::newRow("read input registers") << 4 << 0x8000 << 1 << 1;
        QTest::newRow("diagnostics") << 8 << 0x0000 << 1 << 1;
    }
    void requestsAreCheckedAsTheDriveDoes()
    {
        QFETCH(int, function);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(int, exception);
        QCOMPARE(DriveModel::check(quint8(function), quint16(address), quint16(count)), quint8(exception));

        // A refused write leaves every register as it was.
        DriveModel model;
        const auto before = model.snapshot();
        const std::vector<quint16> values(std::size_t(count), 0x1234);
        quint8 result = 0;
        if (function == FnWriteSingle)
            result = model.writeRegister(quint16(address), values.front());
        else if (function == FnWriteMultiple)
            result = model.writeRegisters(quint16(address), values);
        else
            return;
        QCOMPARE(result, quint8(exception));
        if (exception)
            QCOMPARE(model.snapshot(), before);
    }

    // The download writes every register marked for it, RegCommand with the unlock answer
    // and RegSignalPolarity twice: the drive takes all of them.
    void everyDownloadedRegisterIsAccepted()
    {
        DriveModel model;
        const auto image = DriveModel::defaults();
        for (const RegisterInfo &row : RegisterMap) {
            if (!row.download)
                continue;
            for (int r = row.address; r < row.address + row.count; ++r) {
                const auto reg = quint16(r);
                const quint16 value = reg == RegCommand ? unlockAnswer(model.word(RegUnlockSeed))
                                                        : image[reg - RegFirst];
                const int times = reg == RegSignalPolarity ? 2 : 1;
                for (int t = 0; t < times; ++t)
                    QVERIFY2(model.writeRegister(reg, value) == 0, qPrintable(HexForm(reg)));
            }
        }
        QCOMPARE(model.lastUnlockAccepted(), std::optional<bool>(true));
    }
};

QTEST_GUILESS_MAIN(ModelTest)
#include "tst_model.moc"
