// The port entry "SIM" end to end: the program opens its built-in simulated drive
// through the real serial port and a pseudo-terminal, and every kind of request
// lands in the drive's registers.
#include "DriveModel.h"
#include "DriveServer.h"
#include "TestPrompts.h"
#include "WindowControls.h"
#include "SimulatedDrivePort.h"
#include "app/TForm1.h"
#include "session/DriveSession.h"
#include "commands/ParameterFile.h"
#include "link/QtSerialPort.h"
#include "link/TimerWatchdog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class SimPortTest : public QObject {
    Q_OBJECT

private slots:
    void wholeSessionAgainstTheSimulatedDrive()
    {
        QTemporaryDir dir;
        TForm1Options options;
        options.iniPath = dir.filePath(QStringLiteral("isp.ini"));
        options.portCandidates = [] { return QStringList(); };
        const QString store = dir.filePath(QStringLiteral("eeprom.esp"));
        DriveSession session(std::make_unique<SimulatedDrivePort>(std::make_unique<QtSerialPort>(), store),
                             std::make_unique<TimerWatchdog>());
        TestPrompts prompts;
        const QStringList &messages = prompts.messages;
        TForm1 form(session, prompts, options);

        // No serial port on the machine: "SIM" is the only entry and chosen at first start.
        QCOMPARE(controlOf<QComboBox>(form, "ComSelBox")->count(), 1);
        QCOMPARE(controlOf<QComboBox>(form, "ComSelBox")->currentText(), QStringLiteral("SIM"));
        form.Button13Click();
        QVERIFY(form.portIsOpen());
        DriveModel *drive = static_cast<SimulatedDrivePort *>(&form.session().port())->model();
        QVERIFY(drive);

        // Read: the window shows the drive's registers.
        form.Button12Click();
        QTRY_COMPARE_WITH_TIMEOUT(form.gauge(), 100, 5000);
        QCOMPARE(controlOf<QLineEdit>(form, "Cp")->text(), QString::number(drive->word(RegCurrentGain)));
        QCOMPARE(form.session().image().word(RegDriveType), quint16(0x0441));

        // Edit a gain: the drive holds it, the image commits it on the acknowledgement.
        controlOf<QLineEdit>(form, "Vp")->clear();
        QTest::keyClicks(controlOf<QLineEdit>(form, "Vp"), QStringLiteral("456"));
        QTest::keyClick(controlOf<QLineEdit>(form, "Vp"), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(form.session().image().word(RegSpeedGain), quint16(456), 5000);
        QCOMPARE(drive->word(RegSpeedGain), quint16(456));

        // Save to EEPROM: the drive's store holds the gain. The simulated motor may be
        // turning in the last read: then the question comes first, and "保存" saves.
        QStringList &questions = prompts.questions;
        prompts.answer = [](const QString &, const QStringList &buttons) {
            return buttons.size() == 2 ? 0 : 1; // "保存"; "直接关闭" of the closing question
        };
        DriveServer *server = static_cast<SimulatedDrivePort *>(&form.session().port())->server();
        const std::size_t beforeSave = server->requestCount();
        controlOf<QPushButton>(form, "Button17")->click();
        QTRY_COMPARE_WITH_TIMEOUT(server->requestCount(), beforeSave + 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(drive->storedWords()[RegSpeedGain - RegFirst], quint16(456), 5000);

        // Restore defaults, twice on the line, and the gain is the factory one again.
        // Replies are not paired with requests: the second write's acknowledgement
        // has to be in before the next request, or it would run that one's follow-up.
        const std::size_t before = server->requestCount();
        const quint16 factoryGain = DriveModel::defaults()[RegSpeedGain - RegFirst];
        controlOf<QPushButton>(form, "Button1")->click();
        QTRY_COMPARE_WITH_TIMEOUT(server->requestCount(), before + 2, 5000);
        QCOMPARE(drive->word(RegSpeedGain), factoryGain);
        QTest::qWait(100);

        // Download a parameter file: the drive takes its parameters.
        ParameterImage file = form.session().image();
        file.setWord(RegCurrentIntegral, 77);
        file.setCount(RegSpeedLimit, 123456);
        const QString path = dir.filePath(QStringLiteral("set.esp"));
        QCOMPARE(writeParameterFile(file, path), QString());
        prompts.chooseOpen = [path] { return path; };
        controlOf<QPushButton>(form, "Button11")->click();
        QTRY_COMPARE_WITH_TIMEOUT(form.gauge(), 100, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(controlOf<QLineEdit>(form, "Ci")->text(), QStringLiteral("77"), 5000);
        QCOMPARE(drive->word(RegCurrentIntegral), quint16(77));
        QCOMPARE(drive->word(RegSpeedLimit), quint16(123456 & 0xFFFF));
        QCOMPARE(drive->lastUnlockAccepted(), std::optional<bool>(true));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));

        // The download is not in the drive's EEPROM: closing the port asks once, and
        // "直接关闭" closes it without a save.
        questions.clear();
        form.Button13Click();
        QVERIFY(!form.portIsOpen());
        QCOMPARE(questions, QStringList{QStringLiteral("有参数尚未保存到EEPROM，断电后将丢失。")});
    }

    // --sim-inertia and --sim-load: the motor the port was given is the one "SIM" drives.
    void motorOptionsReachTheDrive()
    {
        SimulatedDrivePort port(std::make_unique<QtSerialPort>(), QString());
        DriveDynamics dynamics;
        dynamics.inertiaFactor = 4;
        dynamics.loadAmps = 0.5;
        port.setDynamics(dynamics);
        port.setCommName(SimulatedDrivePort::simName());
        port.startComm();
        QVERIFY(port.model());
        QCOMPARE(port.model()->dynamics().inertiaFactor, 4.0);
        QCOMPARE(port.model()->dynamics().loadAmps, 0.5);
        port.stopComm();
    }
};

QTEST_MAIN(SimPortTest)
#include "tst_simport.moc"
