// Opening and closing the port with Button13, the wake-up byte, the port scan and
// a port lost while open, over the recording port.
#include "MainWindowFixture.h"
#include "link/PortScan.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The button names what its next press does, so the text shown while the port is open, Opened,
// reads "close the port", and Closed reads "open the port".
const QString Opened = QStringLiteral("关闭串口");
const QString Closed = QStringLiteral("打开串口");
const QString OpenError = QStringLiteral("Error opening serial port");
} // namespace

// The window tests press Button13 or let create() scan, then compare what the recording port noted
// in ops with the window's own state. The ordering tests call plain functions on lists of names
// and need no window.
class PortTest : public QObject {
    Q_OBJECT
private slots:
    void opening_data();
    void opening();
    void closing_data();
    void closing();
    void portLostWhileOpen();
    void scanListsPortsThatExist();
    void naturalOrder_data();
    void naturalOrder();
    void portListOrder_data();
    void portListOrder();
};

void PortTest::opening_data()
{
    QTest::addColumn<bool>("openFails");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("message"); // empty: none
    // The session's address after the press: the new one once the port is open, still 7 where the
    // row opens nothing.
    QTest::addColumn<int>("slave");

    // The port is opened at 110 for one zero byte and closed again before any opening at the
    // chosen rate. The sleeps are part of the list, so a changed pause or a swapped step fails the
    // row.
    const QStringList wake = {QStringLiteral("name ttyUSB0"), QStringLiteral("baud 110"), QStringLiteral("open"),
                              QStringLiteral("sleep 50"),     QStringLiteral("write 00"), QStringLiteral("sleep 100"),
                              QStringLiteral("close")};
    const QStringList full = wake + QStringList{QStringLiteral("baud 57600"), QStringLiteral("open")};
    // The window starts each row with SlaveAddress 7 from an earlier open and close.
    QTest::newRow("opens") << false << u"57600"_s << u"9"_s << full << true << QString() << 9;
    QTest::newRow("typed rate") << false << u"250000"_s << u"9"_s
                                << wake + QStringList{QStringLiteral("baud 250000"), QStringLiteral("open")} << true
                                << QString() << 9;
    QTest::newRow("terminal 247") << false << u"57600"_s << u"247"_s << full << true << QString() << 247;
    // A terminal number no request could go to opens nothing: 0 (and 256, which once
    // wrapped to it) is the broadcast address, 248..255 are reserved.
    const QString range = u"终端号必须在1到247之间"_s;
    QTest::newRow("terminal 256") << false << u"57600"_s << u"256"_s << QStringList() << false << range << 7;
    QTest::newRow("terminal 0") << false << u"57600"_s << u"0"_s << QStringList() << false << range << 7;
    QTest::newRow("terminal -1") << false << u"57600"_s << u"-1"_s << QStringList() << false << range << 7;
    // Cut to eight bits, 999 would be 231 (999 - 3 * 256), a number within 1 to 247, so the range
    // has to be tested on the whole integer before it becomes a quint8.
    QTest::newRow("terminal 999") << false << u"57600"_s << u"999"_s << QStringList() << false << range << 7;
    // mid(0, 3) leaves name, baud 110 and open: after a failed opening there is no pause, byte or
    // close. The address stays 7 though 9 is in range, since a failed opening does not take it
    // over.
    QTest::newRow("open fails") << true << u"57600"_s << u"9"_s << wake.mid(0, 3) << false << OpenError << 7;
    // The rate is read after the wake-up, so all seven steps are recorded before the text is
    // refused, and the last of them leaves the port closed. The terminal is tested earlier: the
    // row below records nothing.
    QTest::newRow("rate not a number") << false << u"96oo"_s << u"9"_s << wake << false << u"'96oo' is not a valid integer value"_s
                                       << 7;
    QTest::newRow("terminal not a number") << false << u"57600"_s << u"x1"_s << QStringList() << false
                                           << u"终端号 'x1' 不是有效的整数"_s << 7;
}

void PortTest::opening()
{
    QFETCH(bool, openFails);
    QFETCH(QString, baud);
    QFETCH(QString, terminal);
    QFETCH(QStringList, ops);
    QFETCH(bool, open);
    QFETCH(QString, message);
    QFETCH(int, slave);

    MainWindowFixture h{MainWindowFixture::NoWindowYet};
    // Set before create(), which scans the candidates while it builds the window.
    h.candidates = {QStringLiteral("ttyUSB0")};
    TForm1 &w = h.create();
    auto *portButton = h.control<QPushButton>("Button13");
    auto *rateBox = h.control<QComboBox>("ComboBox2");
    auto *terminalField = h.control<QLineEdit>("Edit1");
    terminalField->setText(QStringLiteral("7"));
    // Opening takes over 7 and closing keeps it. No row types 7, so an address of 7 at the end
    // shows that the press under test left it alone.
    portButton->click();
    portButton->click();
    QCOMPARE(w.session().slaveAddress(), quint8(7));

    // The scan and the two presses have filled ops, and failOpen would have spoilt the first
    // press, so both are set here, just before the press under test.
    h.port->ops.clear();
    h.port->failOpen = openFails;
    rateBox->setEditText(baud);
    terminalField->setText(terminal);
    QList<Notice::Kind> kinds;
    QObject::connect(&w.session(), &DriveSession::messageRequested, [&](const Notice &n) { kinds << n.kind; });
    portButton->click();

    QCOMPARE(h.port->ops, ops);
    QCOMPARE(h.messages, message.isEmpty() ? QStringList() : QStringList{message});
    // The command line's status comes from the kind: a port that failed, or input refused.
    if (!message.isEmpty())
        QCOMPARE(kinds, QList<Notice::Kind>{openFails ? Notice::Kind::PortFailed : Notice::Kind::Refused});
    QCOMPARE(portButton->text(), open ? Opened : Closed);
    QCOMPARE(w.portIsOpen(), open);
    QCOMPARE(rateBox->isEnabled(), !open);
    QVERIFY(h.control<QComboBox>("ComSelBox")->isEnabled());
    QCOMPARE(h.port->open, open);
    QCOMPARE(w.session().slaveAddress(), quint8(slave));
}

void PortTest::closing_data()
{
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<int>("slave");
    QTest::addColumn<int>("messages");
    QTest::newRow("takes the new address") << u"4"_s << 4 << 0;
    // Closing reads the terminal field again. "z" brings one message and leaves 3 in force, yet
    // the port closes all the same: closing() expects a single close in both rows.
    QTest::newRow("address not a number") << u"z"_s << 3 << 1;
}

void PortTest::closing()
{
    QFETCH(QString, terminal);
    QFETCH(int, slave);
    QFETCH(int, messages);

    MainWindowFixture h{MainWindowFixture::NoWindowYet};
    TForm1 &w = h.create();
    auto *portButton = h.control<QPushButton>("Button13");
    h.control<QLineEdit>("Edit1")->setText(QStringLiteral("3"));
    portButton->click();
    QVERIFY(w.portIsOpen());
    h.port->ops.clear();
    h.control<QLineEdit>("Edit1")->setText(terminal);
    portButton->click();

    QCOMPARE(h.port->ops, QStringList{QStringLiteral("close")});
    QCOMPARE(portButton->text(), Closed);
    QVERIFY(h.control<QComboBox>("ComboBox2")->isEnabled());
    QCOMPARE(w.session().slaveAddress(), quint8(slave));
    QCOMPARE(h.messages.size(), messages);
}

void PortTest::portLostWhileOpen()
{
    MainWindowFixture h{MainWindowFixture::NoWindowYet};
    TForm1 &w = h.create();
    auto *portButton = h.control<QPushButton>("Button13");
    QList<Notice::Kind> kinds;
    QObject::connect(&w.session(), &DriveSession::messageRequested, [&](const Notice &n) { kinds << n.kind; });
    // A read before the port is opened is refused with NotOpen, which also shows that kinds is
    // being filled; its message is the first of the two counted below.
    w.session().readAll();
    QCOMPARE(kinds, QList<Notice::Kind>{Notice::Kind::NotOpen});
    portButton->click();
    QVERIFY(w.portIsOpen());
    h.port->open = false;
    h.port->onPortLost(QStringLiteral("Input/output error"));
    QCOMPARE(kinds.last(), Notice::Kind::PortLost);

    QCOMPARE(h.messages.size(), 2); // the read refused before, then the loss
    QVERIFY(h.messages.last().contains(QStringLiteral("串口已断开")));
    QVERIFY(h.messages.last().contains(QStringLiteral("Input/output error")));
    QCOMPARE(portButton->text(), Closed);
    QVERIFY(h.control<QComboBox>("ComboBox2")->isEnabled());
    // The next press opens again.
    portButton->click();
    QVERIFY(w.portIsOpen());
}

void PortTest::scanListsPortsThatExist()
{
    MainWindowFixture h{MainWindowFixture::NoWindowYet};
    h.candidates = {QStringLiteral("ttyACM0"), QStringLiteral("ttyS4"), QStringLiteral("ttyUSB0"),
                    QStringLiteral("ttyUSB1")};
    // Both openings fail, but the reason decides: NoSuchPort takes ttyS4 off the list, Other keeps
    // ttyUSB0 on it.
    h.failingNames = {{QStringLiteral("ttyS4"), ECommsError::Reason::NoSuchPort},
                      {QStringLiteral("ttyUSB0"), ECommsError::Reason::Other}};
    h.create();

    QStringList listed;
    auto *portBox = h.control<QComboBox>("ComSelBox");
    for (int i = 0; i < portBox->count(); ++i)
        listed << portBox->itemText(i);
    // A port held by another program is listed; one that does not exist is not.
    QCOMPARE(listed, (QStringList{QStringLiteral("ttyACM0"), QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1")}));
    // Every name is tried once at 9600; a failed opening is followed by a close.
    const QStringList expected = {
        QStringLiteral("name ttyACM0"), QStringLiteral("open"), QStringLiteral("close"),
        QStringLiteral("name ttyS4"),   QStringLiteral("open"),
        QStringLiteral("name ttyUSB0"), QStringLiteral("open"), QStringLiteral("close"),
        QStringLiteral("name ttyUSB1"), QStringLiteral("open"), QStringLiteral("close")};
    // ttyS4 is the one name without a close: NoSuchPort ends its try at the open, while ttyUSB0
    // failed for another reason and is closed like the ports that opened.
    QCOMPARE(h.port->ops, expected);
    QCOMPARE(h.port->baudRate(), 9600u);
}

void PortTest::naturalOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("ordered");
    // Compared as plain text, ttyUSB10 would come before ttyUSB2, as '1' sorts before '2'.
    QTest::newRow("numbers by value") << QStringList{u"ttyUSB10"_s, u"ttyUSB2"_s, u"ttyUSB0"_s}
                                      << QStringList{u"ttyUSB0"_s, u"ttyUSB2"_s, u"ttyUSB10"_s};
    QTest::newRow("kinds by name") << QStringList{u"ttyUSB0"_s, u"ttyS1"_s, u"ttyACM3"_s, u"ttyS0"_s}
                                   << QStringList{u"ttyACM3"_s, u"ttyS0"_s, u"ttyS1"_s, u"ttyUSB0"_s};
    QTest::newRow("no number first") << QStringList{u"ttyX1"_s, u"ttyX"_s} << QStringList{u"ttyX"_s, u"ttyX1"_s};
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

void PortTest::naturalOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, ordered);
    QCOMPARE(naturalPortOrder(names), ordered);
}

void PortTest::portListOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("ordered");
    QTest::newRow("adapters before on-board")
        << QStringList{u"ttyS0"_s, u"ttyACM0"_s, u"ttyUSB1"_s, u"ttyS1"_s, u"ttyUSB0"_s}
        << QStringList{u"ttyUSB0"_s, u"ttyUSB1"_s, u"ttyACM0"_s, u"ttyS0"_s, u"ttyS1"_s};
    // The kind outranks the number: ttyUSB10 stays ahead of ttyACM2, while within a kind 9 comes
    // before 10.
    QTest::newRow("natural order within a kind")
        << QStringList{u"ttyACM10"_s, u"ttyUSB10"_s, u"ttyACM2"_s, u"ttyUSB9"_s}
        << QStringList{u"ttyUSB9"_s, u"ttyUSB10"_s, u"ttyACM2"_s, u"ttyACM10"_s};
    // ttySAC0 (an ARM board's UART) is no ttyS port; unknown kinds go last.
    QTest::newRow("other kinds last") << QStringList{u"ttySAC0"_s, u"ttyS3"_s, u"rfcomm0"_s, u"ttyUSB0"_s}
                                      << QStringList{u"ttyUSB0"_s, u"ttyS3"_s, u"rfcomm0"_s, u"ttySAC0"_s};
    // Natural order alone would put ttyS first, as with ttyX and ttyX1 above. Here ttyS without a
    // digit goes behind ttyS0, so the prefix is not enough to rank as an on-board port.
    QTest::newRow("a kind without number") << QStringList{u"ttyS"_s, u"ttyS0"_s}
                                           << QStringList{u"ttyS0"_s, u"ttyS"_s};
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

void PortTest::portListOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, ordered);
    // The :: reaches the free function; inside the class the bare name means this test slot, which
    // takes no arguments.
    QCOMPARE(::portListOrder(names), ordered);
}

QTEST_MAIN(PortTest)
#include "tst_port.moc"
