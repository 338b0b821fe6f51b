// The command, save and load buttons of the main window over a recording port.
#include "MainWindowFixture.h"
#include "app/TForm1.h"
#include "commands/ParameterFile.h"
#include "commands/Unlock.h"
#include "link/ModbusFrames.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// The main window over a recording port that is open (see MainWindowFixture).
struct Window : MainWindowFixture {
    QPushButton *button(const QString &name) const { return form->findChild<QPushButton *>(name); }
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class CommandsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void buttonsSendTheirRequest_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("save to EEPROM") << QStringLiteral("Button17") << QByteArray::fromHex("0106800000116006");
        QTest::newRow("software disable") << QStringLiteral("Button4") << QByteArray::fromHex("010680100040A03F");
        QTest::newRow("software enable") << QStringLiteral("Button5") << QByteArray::fromHex("010680100000A1CF");
        QTest::newRow("clear alarms") << QStringLiteral("Button3") << QByteArray::fromHex("010680100000A1CF");
        QTest::newRow("restore defaults") << QStringLiteral("Button1") << QByteArray::fromHex("0106800000122007");
        QTest::newRow("unlock before any read") << QStringLiteral("Button6")
                                                << writeSingleFrame(1, RegCommand, unlockAnswer(0));
        QTest::newRow("reset byte") << QStringLiteral("RESET") << QByteArray(1, '\x01');
    }
    void buttonsSendTheirRequest()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, sent);
        Window w;
        QVERIFY(w.button(button));
        w.button(button)->click();
        QCOMPARE(w.port->written, QList<QByteArray>{sent});
        QVERIFY(w.messages.isEmpty());
    }

    // A terminal number that is not a number stops the command before anything is sent.
    void badTerminalNumberIsReported()
    {
        Window w;
        w.control<QLineEdit>("Edit1")->setText(QStringLiteral("x1"));
        w.control<QPushButton>("Button17")->click();
        QVERIFY(w.port->written.isEmpty());
        QCOMPARE(w.messages.size(), 1);
        QVERIFY(w.messages.first().contains(QStringLiteral("x1")));
    }

    // Saving writes the image; a cancelled dialog does nothing; a failure names the file.
    void saveButton_data()
    {
        QTest::addColumn<QString>("relative"); // empty: the user cancels
        QTest::addColumn<bool>("fails");
        QTest::newRow("saves") << QStringLiteral("set.esp") << false;
        QTest::newRow("cancelled") << QString() << false;
        QTest::newRow("folder missing") << QStringLiteral("absent/set.esp") << true;
    }
    void saveButton()
    {
        QFETCH(QString, relative);
        QFETCH(bool, fails);
        Window w;
        w.deliverFullRead({{RegCurrentGain, 0x1234}});
        const QString path = relative.isEmpty() ? QString() : w.dir.filePath(relative);
        w.prompts.chooseSave = [&] { return path; };
        w.control<QPushButton>("Button15")->click();
        // SaveDialog1's choice, answered by the test: no dialog is made for it.
        QCOMPARE(w.prompts.files.size(), 1);
        QCOMPARE(w.prompts.files[0].keptAs, QStringLiteral("SaveDialog1"));
        QVERIFY(!w.form->findChild<QFileDialog *>());

        QVERIFY(w.port->written.isEmpty());
        if (fails) {
            QCOMPARE(w.messages.size(), 1);
            QVERIFY2(w.messages.first().contains(QDir::toNativeSeparators(path)), qPrintable(w.messages.first()));
        } else {
            QVERIFY(w.messages.isEmpty());
        }
        if (!path.isEmpty() && !fails) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), w.form->session().image().toFileBytes());
        }
    }

    // Before any read or load the image holds no parameter set: refused before the
    // file dialog opens, so the user picks no name for a file that is never written.
    void saveBeforeAnyReadIsRefused()
    {
        Window w;
        const QString path = w.dir.filePath(QStringLiteral("zero.esp"));
        w.prompts.chooseSave = [&] { return path; };
        w.control<QPushButton>("Button15")->click();
        QCOMPARE(w.messages, QStringList{QStringLiteral("请先读取驱动器参数")});
        QVERIFY(w.prompts.files.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    // A file whose currents the main window would refuse for this drive's class is
    // not downloaded: one message lists each value, the image is as before the load.
    // The limit itself is allowed, as in the fields.
    void fileCurrentsAgainstTheLimit_data()
    {
        QTest::addColumn<int>("peak");       // hundredths of an ampere; class 1 allows 2000
        QTest::addColumn<int>("continuous");
        QTest::addColumn<QStringList>("messages"); // empty: downloaded
        QTest::newRow("above") << 28535 << 2001
                               << QStringList{QStringLiteral("参数文件中有超出允许范围的数值，未下载：\n"
                                                             "峰值电流 285.35 A，允许范围 0.00 ~ 20.00 A\n"
                                                             "持续电流 20.01 A，允许范围 0.00 ~ 20.00 A")};
        QTest::newRow("exactly at the limit") << 2000 << 2000 << QStringList{};
    }
    void fileCurrentsAgainstTheLimit()
    {
        QFETCH(int, peak);
        QFETCH(int, continuous);
        QFETCH(QStringList, messages);
        Window w;
        w.deliverFullRead({{RegCommand, 0x0100}, {RegCurrentGain, 77}}); // class 1: 20 A
        const ParameterImage before = w.form->session().image();
        ParameterImage file = before;
        file.setWord(RegPeakCurrent, quint16(peak));
        file.setWord(RegContinuousCurrent, quint16(continuous));
        file.setWord(RegCommand, 0x0700); // the file's class byte does not count
        const QString path = w.dir.filePath(QStringLiteral("hot.esp"));
        QCOMPARE(writeParameterFile(file, path), QString());
        w.port->written.clear();
        w.prompts.chooseOpen = [&] { return path; };
        w.control<QPushButton>("Button11")->click();
        QCOMPARE(w.messages, messages);
        if (messages.isEmpty()) {
            QVERIFY(!w.port->written.isEmpty()); // the download's first request
            QCOMPARE(w.form->session().image().word(RegPeakCurrent), quint16(peak));
        } else {
            QVERIFY(w.port->written.isEmpty());
            QCOMPARE(w.form->session().image().words(), before.words());
        }
    }

    // A file goes to the drive only when it is a parameter set of that drive: the window
    // shows why not in a message box, sends nothing and keeps the image it had.
    void fileCheckedAgainstTheDrive_data()
    {
        QTest::addColumn<bool>("read");        // a full read before the download
        QTest::addColumn<QByteArray>("bytes"); // the file; empty: the drive's own image
        QTest::addColumn<QString>("message");
        ParameterImage noParameters;
        noParameters.setWord(RegDriveType, 0x0441);
        noParameters.setWord(RegI2tTime, 500);
        ParameterImage otherType;
        otherType.setWord(RegDriveType, 0x0304);
        otherType.setWord(RegSpeedGain, 800);
        QTest::newRow("before any read") << false << QByteArray() << QStringLiteral("请先读取驱动器参数");
        QTest::newRow("236 zero bytes") << true << QByteArray(ParameterImage::FileSize, '\0')
                                        << QStringLiteral("参数文件的驱动器类型 0000 不是本程序支持的类型，未下载");
        QTest::newRow("gains and currents all 0") << true << noParameters.toFileBytes()
                                                  << QStringLiteral("参数文件中的增益和电流全部为 0，未下载");
        QTest::newRow("another supported type") << true << otherType.toFileBytes()
                                                << QStringLiteral("参数文件的驱动器类型 0304 与驱动器的类型 0441 不符，未下载");
    }
    void fileCheckedAgainstTheDrive()
    {
        QFETCH(bool, read);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        Window w;
        if (read)
            w.deliverFullRead({{RegSpeedGain, 800}});
        const ParameterImage before = w.form->session().image();
        const QString path = w.dir.filePath(QStringLiteral("file.esp"));
        writeFile(path, bytes.isEmpty() ? before.toFileBytes() : bytes);
        w.port->written.clear();
        w.prompts.chooseOpen = [&] { return path; };
        w.control<QPushButton>("Button11")->click();
        QCOMPARE(w.messages, QStringList{message});
        QVERIFY(w.port->written.isEmpty());
        QCOMPARE(w.form->session().image().words(), before.words());
    }

    // A load that succeeds starts the download with the seed read; one that fails
    // says why and sends nothing, leaving the gauge and the download position alone.
    void loadButton_data()
    {
        QTest::addColumn<int>("size"); // -1: no such file, -2: the user cancels
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("message");
        QTest::newRow("236 bytes") << 236 << true << false;
        QTest::newRow("empty file") << 0 << false << true;
        QTest::newRow("237 bytes") << 237 << false << true;
        QTest::newRow("missing") << -1 << false << true;
        QTest::newRow("cancelled") << -2 << false << false;
    }
    void loadButton()
    {
        QFETCH(int, size);
        QFETCH(bool, starts);
        QFETCH(bool, message);
        Window w;
        w.deliverFullRead({}); // the drive the file is checked against
        w.port->written.clear();
        const QString path = w.dir.filePath(QStringLiteral("load.esp"));
        if (size >= 0) {
            // Currents of 2.57 A, within every class, and the drive's type 0x0441 in word 0x800F.
            QByteArray bytes(size, '\x01');
            if (size >= 32)
                bytes.replace(2 * (RegDriveType - RegFirst), 2, QByteArray::fromHex("4104"));
            writeFile(path, bytes);
        }
        w.prompts.chooseOpen = [&] { return size == -2 ? QString() : path; };
        w.form->setGauge(55);
        const int positionBefore = w.form->session().download().DownloadPosition();
        w.control<QPushButton>("Button11")->click();

        QCOMPARE(w.messages.size(), message ? 1 : 0);
        if (message)
            QVERIFY2(w.messages.first().contains(QDir::toNativeSeparators(path)), qPrintable(w.messages.first()));
        if (starts) {
            QCOMPARE(w.port->written, QList<QByteArray>{readHoldingFrame(1, RegUnlockSeed, 1)});
            QCOMPARE(w.form->gauge(), 0);
            QCOMPARE(w.form->session().download().DownloadPosition(), 0);
            QCOMPARE(w.form->session().image().word(RegCurrentGain), quint16(0x0101));
        } else {
            QVERIFY(w.port->written.isEmpty());
            QCOMPARE(w.form->gauge(), 55);
            QCOMPARE(w.form->session().download().DownloadPosition(), positionBefore);
        }
    }
};

QTEST_MAIN(CommandsWindowTest)
#include "tst_commandswindow.moc"
