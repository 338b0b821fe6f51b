// isp.ini: read once when the window is created, written at every close.
#include "MainWindowFixture.h"
#include "settings/SerialSettings.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariant stored(const QString &path, const QString &key)
{
    return QSettings(path, ispIniFormat()).value(key);
}

const QStringList TwoPorts = {u"ttyUSB0"_s, u"ttyUSB1"_s};

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void readAtCreation_data();
    void readAtCreation();
    void writtenAtEveryClose();
    void writtenAsUtf8KeepingOtherSections();
    void roundTrip();
    void unwritableFolder();
    void malformedFileRewrittenAtClose();
    void typingLimitedToThree();
    void portRememberedByName();
};

void SettingsTest::readAtCreation_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QByteArray>("ini"); // empty: no file
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("portText");
    QTest::addColumn<int>("bps");
    QTest::addColumn<QString>("terminal");

    QTest::newRow("no file") << TwoPorts << QByteArray() << 0 << u"ttyUSB0"_s << 3 << u"1"_s;
    QTest::newRow("no ports") << QStringList() << QByteArray() << -1 << QString() << 3 << u"1"_s;
    QTest::newRow("plain utf-8 sections")
        << TwoPorts << "[通信参数]\ncomnuber=1\nbps=8\n[终端地址]\nrtuno=12\n"_ba << 1 << u"ttyUSB1"_s << 8
        << u"12"_s;
    QTest::newRow("port gone since last run") << TwoPorts << "[通信参数]\ncomnuber=2\n"_ba << -1 << QString() << 3
                                              << u"1"_s;
    // A rate index outside the list falls back to 9600: an empty rate field could only
    // fail at the next opening.
    QTest::newRow("nothing selected last time") << TwoPorts << "[通信参数]\ncomnuber=-1\nbps=-1\n"_ba << -1
                                                << QString() << 3 << u"1"_s;
    QTest::newRow("bps beyond the list") << TwoPorts << "[通信参数]\nbps=999\n"_ba << 0 << u"ttyUSB0"_s << 3 << u"1"_s;
    // Written by a Chinese Windows installation: the section names in GBK, CR LF.
    QTest::newRow("GBK sections") << TwoPorts
                                  << QByteArray("[\xcd\xa8\xd0\xc5\xb2\xce\xca\xfd]\r\ncomnuber=1\r\nbps=5\r\n"
                                                "[\xd6\xd5\xb6\xcb\xb5\xd8\xd6\xb7]\r\nrtuno=7\r\n")
                                  << 1 << u"ttyUSB1"_s << 5 << u"7"_s;
    QTest::newRow("not integers") << TwoPorts << "[通信参数]\ncomnuber=first\nbps=fast\n"_ba << 0 << u"ttyUSB0"_s
                                  << 3 << u"1"_s;
    QTest::newRow("terminal not a number") << TwoPorts << "[终端地址]\nrtuno=abc\n"_ba << 0 << u"ttyUSB0"_s << 3
                                           << u"abc"_s;
    // The port's name kept beside the index wins over it.
    QTest::newRow("adapter moved in the list") << TwoPorts << "[通信参数]\ncomnuber=0\ncomname=ttyUSB1\n"_ba << 1
                                               << u"ttyUSB1"_s << 3 << u"1"_s;
    QTest::newRow("named port not listed, index is")
        << TwoPorts << "[通信参数]\ncomnuber=1\ncomname=/dev/serial/by-id/usb-FTDI_FT232R-if00-port0\n"_ba << -1
        << u"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"_s << 3 << u"1"_s;
    QTest::newRow("named port, no ports at all") << QStringList() << "[通信参数]\ncomname=ttyUSB0\n"_ba << -1
                                                 << u"ttyUSB0"_s << 3 << u"1"_s;
    QTest::newRow("name matches only in case") << TwoPorts << "[通信参数]\ncomnuber=0\ncomname=TTYUSB1\n"_ba << -1
                                               << u"TTYUSB1"_s << 3 << u"1"_s;
    QTest::newRow("empty name: the index decides") << TwoPorts << "[通信参数]\ncomnuber=1\ncomname=\n"_ba << 1
                                                   << u"ttyUSB1"_s << 3 << u"1"_s;
    QTest::newRow("terminal longer than three") << TwoPorts << "[终端地址]\nrtuno=12345\n"_ba << 0 << u"ttyUSB0"_s
                                                << 3 << u"12345"_s;
}

void SettingsTest::readAtCreation()
{
    QFETCH(QStringList, ports);
    QFETCH(QByteArray, ini);
    QFETCH(int, port);
    QFETCH(QString, portText);
    QFETCH(int, bps);
    QFETCH(QString, terminal);

    MainWindowFixture h{MainWindowFixture::NoWindowYet};
    h.candidates = ports;
    if (!ini.isEmpty())
        writeFile(h.iniPath, ini);
    h.create();

    auto *portBox = h.control<QComboBox>("ComSelBox");
    auto *rateBox = h.control<QComboBox>("ComboBox2");
    QCOMPARE(portBox->count(), ports.size());
    QCOMPARE(portBox->currentIndex(), port);
    QCOMPARE(portBox->currentText(), portText);
    QCOMPARE(rateBox->currentIndex(), bps);
    if (bps == 3)
        QCOMPARE(rateBox->currentText(), u"9600"_s);
    QCOMPARE(h.control<QLineEdit>("Edit1")->text(), terminal);
    QVERIFY(h.messages.isEmpty());
}

// The file is written as UTF-8 with the section names as they stand, so people and
// other programs read the sections they expect; sections the program does not know
// stay, and a fallen-back rate is saved as 9600.
void SettingsTest::writtenAsUtf8KeepingOtherSections()
{
    MainWindowFixture h{MainWindowFixture::NoWindowYet};
    h.candidates = TwoPorts;
    writeFile(h.iniPath, QByteArray("[\xcd\xa8\xd0\xc5\xb2\xce\xca\xfd]\r\nbps=-1\r\n[mine]\r\nnote=kept\r\n"));
    TForm1 &w = h.create();
    QCOMPARE(h.control<QComboBox>("ComboBox2")->currentText(), u"9600"_s);
    QVERIFY(w.close());
    const QString text = QString::fromUtf8(readFile(h.iniPath));
    QVERIFY2(text.contains(u"[通信参数]\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"[终端地址]\nrtuno=1\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"bps=3\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"[mine]\nnote=kept\n"_s), qPrintable(text));
    QVERIFY(!text.contains(u"%U"_s));
}

void SettingsTest::writtenAtEveryClose()
{
    MainWindowFixture h{MainWindowFixture::NoWindowYet};
    h.candidates = TwoPorts;
    h.create();
    QVERIFY(h.form->close());
    QCOMPARE(stored(h.iniPath, u"通信参数/comnuber"_s).toInt(), 0);
    QCOMPARE(stored(h.iniPath, u"通信参数/bps"_s).toInt(), 3);
    QCOMPARE(stored(h.iniPath, u"终端地址/rtuno"_s).toString(), u"1"_s);

    // Changed behind the window's back after it read the file: the next close,
    // with nothing changed in the window, writes the window's values again.
    h.create();
    writeFile(h.iniPath, "[x]\ny=1\n");
    QVERIFY(h.form->close());
    QCOMPARE(stored(h.iniPath, u"通信参数/bps"_s).toInt(), 3);
    QCOMPARE(stored(h.iniPath, u"终端地址/rtuno"_s).toString(), u"1"_s);
    QVERIFY(h.messages.isEmpty());
}

void SettingsTest::roundTrip()
{
    MainWindowFixture h{MainWindowFixture::NoWindowYet};
    h.candidates = TwoPorts;
    h.create();
    h.control<QComboBox>("ComSelBox")->setCurrentIndex(1);
    h.control<QComboBox>("ComboBox2")->setCurrentIndex(8);
    h.control<QLineEdit>("Edit1")->setText(u"a,b"_s); // written as typed, without a test of its form
    h.control<QPushButton>("Button16")->click();      // "关闭"
    QVERIFY(readFile(h.iniPath).contains("comnuber=1"));

    h.create();
    QCOMPARE(h.control<QComboBox>("ComSelBox")->currentIndex(), 1);
    QCOMPARE(h.control<QComboBox>("ComboBox2")->currentText(), u"115200"_s);
    QCOMPARE(h.control<QLineEdit>("Edit1")->text(), u"a,b"_s);
}

// A file that is no INI text reads as the defaults and is written afresh at close,
// without a message.
void SettingsTest::malformedFileRewrittenAtClose()
{
    MainWindowFixture h{MainWindowFixture::NoWindowYet};
    writeFile(h.iniPath, QByteArray::fromHex("5be7bb8800000000001e63b0e59d805d0a727422e7abafe59cb0e59d76a2f5"));
    TForm1 &w = h.create();
    QCOMPARE(h.control<QComboBox>("ComboBox2")->currentIndex(), 3);
    h.control<QComboBox>("ComboBox2")->setCurrentIndex(5);
    QVERIFY(w.close());
    QVERIFY(h.messages.isEmpty());
    QCOMPARE(stored(h.iniPath, u"通信参数/bps"_s).toInt(), 5);
}

void SettingsTest::unwritableFolder()
{
    // A folder where the file should be: no write gets through, not even as root.
    MainWindowFixture h{MainWindowFixture::NoWindowYet};
    QVERIFY(QDir(h.dir.path()).mkdir(u"isp.ini"_s));
    TForm1 &w = h.create();
    QCOMPARE(h.control<QComboBox>("ComboBox2")->currentIndex(), 3);
    w.show();
    QVERIFY(w.close());

    QVERIFY(!w.isVisible());
    QCOMPARE(h.messages.size(), 1);
    QVERIFY2(h.messages.first().contains(QDir::toNativeSeparators(h.iniPath)), qPrintable(h.messages.first()));
    QVERIFY2(h.messages.first().contains(u"文件夹"_s), qPrintable(h.messages.first())); // the reason
    QVERIFY(QFileInfo(h.iniPath).isDir());
}

void SettingsTest::typingLimitedToThree()
{
    MainWindowFixture h{MainWindowFixture::NoWindowYet};
    h.create();
    QLineEdit *terminal = h.control<QLineEdit>("Edit1");
    terminal->clear();
    QTest::keyClicks(terminal, u"12345"_s);
    QCOMPARE(terminal->text(), u"123"_s);

    // A longer text from the settings file stays whole, can be shortened, not grown.
    terminal->setText(u"12345"_s);
    QTest::keyClicks(terminal, u"6"_s);
    QCOMPARE(terminal->text(), u"12345"_s);
    QTest::keyClick(terminal, Qt::Key_Backspace);
    QCOMPARE(terminal->text(), u"1234"_s);
    QTest::keyClicks(terminal, u"5"_s);
    QCOMPARE(terminal->text(), u"1234"_s);
}

// What the next start finds: the chosen adapter after the list changed under it, and
// a path typed by hand that no scan lists.
void SettingsTest::portRememberedByName()
{
    MainWindowFixture h{MainWindowFixture::NoWindowYet};
    h.candidates = TwoPorts;
    TForm1 &w = h.create();
    h.control<QComboBox>("ComSelBox")->setCurrentIndex(1);
    QVERIFY(w.close());
    QCOMPARE(stored(h.iniPath, u"通信参数/comnuber"_s).toInt(), 1);
    QCOMPARE(stored(h.iniPath, u"通信参数/comname"_s).toString(), u"ttyUSB1"_s);

    h.candidates = {u"ttyUSB1"_s}; // ttyUSB0 unplugged: ttyUSB1 is now the first entry
    TForm1 &moved = h.create();
    auto *movedPort = h.control<QComboBox>("ComSelBox");
    QCOMPARE(movedPort->currentIndex(), 0);
    QCOMPARE(movedPort->currentText(), u"ttyUSB1"_s);

    const QString byId = u"/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"_s;
    movedPort->lineEdit()->selectAll();
    QTest::keyClicks(movedPort->lineEdit(), byId);
    QVERIFY(moved.close());

    h.candidates = TwoPorts;
    h.create();
    auto *typedPort = h.control<QComboBox>("ComSelBox");
    QCOMPARE(typedPort->currentIndex(), -1);
    QCOMPARE(typedPort->currentText(), byId);
    QCOMPARE(typedPort->count(), 2); // shown, not added to the list
    // Still the index key of old beside it, for the older program reading this file.
    QVERIFY(readFile(h.iniPath).contains("comnuber="));
}

QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
