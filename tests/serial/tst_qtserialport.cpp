// The serial port on QSerialPort against a pseudo-terminal: what leaves, what
// arrives, opening failures and a far end that goes away.
#include "Pty.h"
#include "params/Errors.h"
#include "link/QtSerialPort.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class QtSerialPortTest : public QObject {
    Q_OBJECT
private slots:
    void bytesBothWays();
    void framesKeepTheirOrder();
    void closeAndReopen();
    void openFails_data();
    void openFails();
    void unreadableDevice();
    void heldByAnotherPort();
    void farEndGone();
};

void QtSerialPortTest::bytesBothWays()
{
    Pty pty;
    QVERIFY(pty.isValid());
    QtSerialPort port;
    QByteArray received;
    QList<int> lengths;
    port.onReceiveData = [&](const char *data, quint16 length) {
        received.append(data, length);
        lengths << length;
    };
    port.setCommName(pty.path());
    port.setBaudRate(9600);
    port.startComm();

    const QByteArray frame = QByteArray::fromHex("0103800000370c1c");
    QVERIFY(port.writeCommData(frame.constData(), quint16(frame.size())));
    QCOMPARE(pty.read(), frame); // left without the event loop running

    const QByteArray reply = QByteArray::fromHex("01830184f0");
    QVERIFY(pty.write(reply));
    QTRY_COMPARE(received, reply);
    QCOMPARE(lengths, QList<int>(reply.size(), 1)); // one receive event per byte
}

void QtSerialPortTest::framesKeepTheirOrder()
{
    // Frame after frame while the far end reads nothing yet (within what the
    // pseudo-terminal buffers): each leaves whole and in order.
    Pty pty;
    QtSerialPort port;
    port.setCommName(pty.path());
    port.startComm();
    QByteArray sent;
    for (int i = 0; i < 100; ++i) {
        QByteArray frame(100, char(i));
        frame[0] = char(i >> 8);
        QVERIFY(port.writeCommData(frame.constData(), quint16(frame.size())));
        sent += frame;
    }
    QByteArray arrived;
    QDeadlineTimer deadline(10000);
    while (arrived.size() < sent.size() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        arrived += pty.read(5);
    }
    QCOMPARE(arrived.size(), sent.size());
    QVERIFY(arrived == sent);
}

void QtSerialPortTest::closeAndReopen()
{
    Pty pty;
    QtSerialPort port;
    port.setCommName(pty.path());
    port.stopComm(); // harmless when closed
    port.startComm();
    port.stopComm();
    QVERIFY(!port.isOpen());
    QVERIFY(!port.writeCommData("\x05", 1));
    port.startComm();
    QVERIFY(port.writeCommData("\x06", 1));
    QCOMPARE(pty.read(), QByteArray("\x06"));
}

void QtSerialPortTest::openFails_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no such device") << u"/dev/ttyUSB-none"_s;
    QTest::newRow("no such name") << u"ttyNONE7"_s;
    QTest::newRow("empty name") << QString();
}

void QtSerialPortTest::openFails()
{
    QFETCH(QString, name);
    QtSerialPort port;
    port.setCommName(name);
    try {
        port.startComm();
        QFAIL("opened");
    } catch (const ECommsError &error) {
        // The fixed text, then the system's reason when there is a device name to ask about.
        const QStringList lines = error.message().split(u'\n');
        QCOMPARE(lines.first(), u"Error opening serial port"_s);
        QCOMPARE(lines.size(), name.isEmpty() ? 1 : 2);
        QCOMPARE(error.reason(), ECommsError::Reason::NoSuchPort);
    }
    QVERIFY(!port.isOpen());
}

// A device this user may not open: the reason, and how a Linux user gets access.
void QtSerialPortTest::unreadableDevice()
{
    Pty pty;
    const QByteArray path = QFile::encodeName(pty.path());
    // Root opens whatever the mode says; as another user the device is closed to us.
    const bool root = ::geteuid() == 0;
    QVERIFY(::chmod(path.constData(), 0) == 0);
    if (root)
        QVERIFY(::seteuid(65534) == 0);
    QtSerialPort port;
    port.setCommName(pty.path());
    QString message;
    ECommsError::Reason reason = ECommsError::Reason::Other;
    try {
        port.startComm();
    } catch (const ECommsError &error) {
        message = error.message();
        reason = error.reason();
    }
    if (root)
        QVERIFY(::seteuid(0) == 0);
    QCOMPARE(reason, ECommsError::Reason::PermissionDenied);
    QVERIFY2(message.startsWith(u"Error opening serial port\n"_s), qPrintable(message));
    QVERIFY2(message.contains(u"dialout"_s), qPrintable(message));
    QVERIFY(!port.isOpen());
}

void QtSerialPortTest::heldByAnotherPort()
{
    Pty pty;
    QtSerialPort first;
    first.setCommName(pty.path());
    first.startComm();
    QtSerialPort second;
    second.setCommName(pty.path());
    try {
        second.startComm();
        QFAIL("opened twice");
    } catch (const ECommsError &error) {
        QCOMPARE(error.reason(), ECommsError::Reason::Other);
        QVERIFY(!error.message().contains(u"dialout"_s));
    }
}

void QtSerialPortTest::farEndGone()
{
    Pty pty;
    QtSerialPort port;
    QStringList lost;
    port.onPortLost = [&](const QString &reason) { lost << reason; };
    port.setCommName(pty.path());
    port.startComm();
    pty.closeMaster();

    QTRY_COMPARE(lost.size(), 1);
    QVERIFY(!port.isOpen());
    QTest::qWait(200); // a port left open would keep reporting
    QCOMPARE(lost.size(), 1);
}

QTEST_GUILESS_MAIN(QtSerialPortTest)
#include "tst_qtserialport.moc"
