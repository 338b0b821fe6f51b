// Save, load and download end to end: the main window on a real serial port over a
// pseudo-terminal, against the simulated drive served by libmodbus.
#include "DriveServer.h"
#include "TestPrompts.h"
#include "WindowControls.h"
#include "SimulatedDrivePort.h"
#include "app/TForm1.h"
#include "commands/ParameterFile.h"
#include "session/DriveSession.h"
#include "commands/Download.h"
#include "commands/Unlock.h"
#include "link/ModbusFrames.h"
#include "link/QtSerialPort.h"
#include "link/TimerWatchdog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class DownloadPtyTest : public QObject {
    Q_OBJECT

private slots:
    void loadAndDownloadIntoTheDrive()
    {
        DriveModel model;
        DriveServer server(model);
        QVERIFY2(server.start(), qPrintable(server.errorString()));

        QTemporaryDir dir;
        TForm1Options options;
        options.iniPath = dir.filePath(QStringLiteral("isp.ini"));
        options.portCandidates = [&] { return QStringList{server.path()}; };
        // The program's port: the real one, with "SIM" beside it.
        DriveSession session(std::make_unique<SimulatedDrivePort>(std::make_unique<QtSerialPort>(), QString()),
                             std::make_unique<TimerWatchdog>());
        TestPrompts prompts;
        const QStringList &messages = prompts.messages;
        TForm1 form(session, prompts, options);
        QCOMPARE(controlOf<QComboBox>(form, "ComSelBox")->currentText(), server.path());
        controlOf<QPushButton>(form, "Button13")->click();
        QVERIFY(form.portIsOpen());
        // The drive is read first: a file is checked against the drive it goes to.
        controlOf<QPushButton>(form, "Button12")->click();
        QTRY_COMPARE_WITH_TIMEOUT(controlOf<QLineEdit>(form, "Vp")->text(), QStringLiteral("800"), 20000);

        // A parameter set unlike the drive's: every downloaded register gets its own value.
        ParameterImage set;
        for (int r = 1; r < DownloadRows; ++r)
            set.setWord(DownloadTable[std::size_t(r)].reg, quint16(0x0100 + r));
        set.setWord(RegAlarm, 0); // enabled, no alarms: the drive keeps it as written
        set.setWord(RegCurrentGain, 1234);
        set.setWord(RegSpeedGain, 567);
        set.setWord(RegCommand, 0xBEEF); // never sent: row 0 answers the seed
        set.setWord(RegDriveType, model.word(RegDriveType)); // a file of this drive
        // Only the file carries the set.
        const QString path = dir.filePath(QStringLiteral("set.esp"));
        QCOMPARE(writeParameterFile(set, path), QString());

        server.clearRequests();
        const quint16 seed = model.word(RegUnlockSeed);
        prompts.chooseOpen = [&] { return path; };
        controlOf<QPushButton>(form, "Button11")->click();

        // The window shows the drive's read-back values once the final read is in.
        QTRY_COMPARE_WITH_TIMEOUT(controlOf<QLineEdit>(form, "Cp")->text(), QStringLiteral("1234"), 20000);
        QCOMPARE(controlOf<QLineEdit>(form, "Vp")->text(), QStringLiteral("567"));
        QCOMPARE(form.gauge(), 100);
        QCOMPARE(form.session().download().DownloadPosition(), DownloadRows);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('|'))));

        // The drive saw the seed read, the 35 writes in order and the full read.
        const auto requests = server.requests();
        QCOMPARE(requests.size(), std::size_t(37));
        QCOMPARE(requests.front().function, FnReadHolding);
        QCOMPARE(requests.front().address, RegUnlockSeed);
        for (int r = 0; r < DownloadRows; ++r) {
            const ServedRequest &write = requests[std::size_t(1 + r)];
            QCOMPARE(write.function, FnWriteSingle);
            QCOMPARE(write.address, DownloadTable[std::size_t(r)].reg);
        }
        QCOMPARE(requests[1].values, std::vector<quint16>{unlockAnswer(seed)});
        QCOMPARE(model.lastUnlockAccepted(), std::optional<bool>(true));
        QCOMPARE(requests.back().count, quint16(FullReadCount));

        for (int r = 1; r < DownloadRows; ++r) {
            const quint16 reg = DownloadTable[std::size_t(r)].reg;
            QCOMPARE(model.word(reg), set.word(reg));
        }

        // The download is not in the drive's EEPROM: closing the port asks once, and
        // "直接关闭" closes it without a save.
        prompts.answer = [](const QString &, const QStringList &) { return 1; };
        controlOf<QPushButton>(form, "Button13")->click();
        QVERIFY(!form.portIsOpen());
        QCOMPARE(prompts.questions.size(), 1);
        server.stop();
    }
};

QTEST_MAIN(DownloadPtyTest)
#include "tst_downloadpty.moc"
