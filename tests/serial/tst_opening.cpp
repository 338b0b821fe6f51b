// The main window's port button on a pseudo-terminal with the real serial port:
// the wake-up byte, the port scan, and a far end that goes away while open.
#include "LinkFixture.h"
#include "Pty.h"
#include "TestPrompts.h"
#include "WindowControls.h"
#include "SimulatedDrivePort.h"
#include "app/TForm1.h"
#include "session/DriveSession.h"
#include "link/ModbusFrames.h"
#include "link/QtSerialPort.h"
#include "link/Watchdog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class OpeningTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void wakeUpByteBeforeEveryOpening();
    void bytesWaitingBeforeOpeningAreDropped();
    void scanSkipsMissingDevices();
    void farEndGoneWhileOpen();

private:
    TForm1 &makeWindow(QStringList candidates = {});

    QTemporaryDir dir_;
    std::unique_ptr<Pty> pty_;
    TestPrompts prompts_;
    QStringList &messages_ = prompts_.messages;
    std::unique_ptr<DriveSession> session_;
    std::unique_ptr<TForm1> window_;
};

void OpeningTest::init()
{
    pty_ = std::make_unique<Pty>();
    QVERIFY(pty_->isValid());
    messages_.clear();
}

void OpeningTest::cleanup()
{
    window_.reset();
    session_.reset();
    pty_.reset();
}

TForm1 &OpeningTest::makeWindow(QStringList candidates)
{
    window_.reset();
    // The program's port (the real one, "SIM" beside it) and the real waits.
    session_ = std::make_unique<DriveSession>(
        std::make_unique<SimulatedDrivePort>(std::make_unique<QtSerialPort>(), QString()),
        std::make_unique<ManualWatchdog>());
    TForm1Options options;
    options.iniPath = dir_.filePath(u"isp.ini"_s);
    options.portCandidates = [candidates] { return candidates; };
    window_ = std::make_unique<TForm1>(*session_, prompts_, options);
    controlOf<QComboBox>(*window_, "ComSelBox")->setEditText(pty_->path()); // typed, as the user may
    controlOf<QLineEdit>(*window_, "Edit1")->setText(u"1"_s);
    return *window_;
}

void OpeningTest::wakeUpByteBeforeEveryOpening()
{
    TForm1 &w = makeWindow();
    const QByteArray request = readHoldingFrame(1, 0x8000, 1);
    for (int opening = 0; opening < 2; ++opening) {
        const qsizetype logged = w.session().frameLogLines().size();
        controlOf<QPushButton>(w, "Button13")->click();
        QVERIFY2(w.portIsOpen(), qPrintable(messages_.join(u'\n')));
        ModbusLink &link = w.session().link();
        // The wake-up byte went through the link as a request of its own: no frame, so
        // no log line, no reply awaited and no watchdog.
        QVERIFY(!link.transactionPending());
        QVERIFY(!w.session().watchdog().isArmed());
        QCOMPARE(w.session().frameLogLines().size(), logged);
        link.ModbusReadMulReg(0x8000, 1, link.DoNothing, link.CommTimeout);
        // Exactly one zero byte, and it came before anything else.
        QCOMPARE(pty_->read().toHex(' '), (QByteArray(1, '\0') + request).toHex(' '));
        controlOf<QPushButton>(w, "Button13")->click();
        QVERIFY(!w.portIsOpen());
    }
    QVERIFY(messages_.isEmpty());
}

// Bytes that reached the line before the port opened (another master's traffic, a
// drive's start-up noise) are no part of the first reply: the first read after the
// opening takes its own reply, not the start of a frame that waited in the driver.
void OpeningTest::bytesWaitingBeforeOpeningAreDropped()
{
    TForm1 &w = makeWindow();
    // The head of a long read's reply from the drive's own address, and noise.
    QVERIFY(pty_->write(QByteArray::fromHex("01036e00110022ff55aa")));
    controlOf<QPushButton>(w, "Button13")->click();
    QVERIFY2(w.portIsOpen(), qPrintable(messages_.join(u'\n')));
    ModbusLink &link = w.session().link();
    int arrived = 0;
    link.ModbusReadMulReg(0x8000, FullReadCount, LinkFixture::probe(arrived), link.CommTimeout);
    QCOMPARE(pty_->read().right(8), readHoldingFrame(1, 0x8000, FullReadCount));
    QVERIFY(pty_->write(LinkFixture::fullReadReply(1, [](int i) { return quint16(0x100 + i); })));
    QTRY_COMPARE(arrived, 1);
    QCOMPARE(w.session().image().word(RegCurrentGain), quint16(0x101));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
}

void OpeningTest::scanSkipsMissingDevices()
{
    Pty other;
    TForm1 &w = makeWindow({u"/dev/ttyUSB-none"_s, pty_->path(), other.path()});
    QStringList listed;
    for (int i = 0; i < controlOf<QComboBox>(w, "ComSelBox")->count(); ++i)
        listed << controlOf<QComboBox>(w, "ComSelBox")->itemText(i);
    // The built-in simulated drive is offered after the devices found.
    QCOMPARE(listed, (QStringList{pty_->path(), other.path(), u"SIM"_s}));
    // The scan sends nothing down the line.
    QCOMPARE(pty_->read(50), QByteArray());
}

void OpeningTest::farEndGoneWhileOpen()
{
    TForm1 &w = makeWindow();
    controlOf<QPushButton>(w, "Button13")->click();
    QVERIFY(w.portIsOpen());
    QVERIFY(!controlOf<QComboBox>(w, "ComboBox2")->isEnabled());
    pty_->closeMaster();

    QTRY_COMPARE(messages_.size(), 1);
    QVERIFY(messages_.first().contains(u"串口已断开"_s));
    QCOMPARE(controlOf<QPushButton>(w, "Button13")->text(), u"打开串口"_s);
    QVERIFY(controlOf<QComboBox>(w, "ComboBox2")->isEnabled());
    QTest::qWait(200);
    QCOMPARE(messages_.size(), 1); // reported once, no error loop
    // (Reopening the same path is not checked: another test running at the same
    // time may already have been given that pseudo-terminal number.)
}

QTEST_MAIN(OpeningTest)
#include "tst_opening.moc"
