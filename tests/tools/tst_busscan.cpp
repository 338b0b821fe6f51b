// The tools page's bus scan over a bus of fakes: drives found with their type, class
// and revision, a garbled reply and a refusal counted at their addresses, the typed
// terminal number untouched until a drive is double-clicked, a stop midway, a closed
// port, and a window closed while a read is out.
#include "MainWindowFixture.h"
#include "app/ToolsPage.h"
#include "commands/BusScan.h"
#include "link/ModbusFrames.h"
#include "params/ParameterImage.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// Late: the first reply comes only in the next read's wait, later ones in time;
// LateDetail: the same for the type and revision read alone.
enum class Answer { Registers, BadCrc, Refusal, Late, LateDetail };

struct Bus {
    MainWindowFixture f;
    QHash<int, Answer> stations; // an address not here is silent
    ParameterImage regs;
    int answered = 0;
    QByteArray lateReply; // delivered in the next read's wait
    QList<int> periods;   // the watchdog's period as each frame went out

    Bus()
    {
        regs.setWord(RegCommand, 0x0203); // class 2
        regs.setWord(RegDriveType, 0x0441);
        regs.setWord(RegRevision, 0x0105);
    }

    ToolsPage *page() const { return f.form->findChild<ToolsPage *>(QStringLiteral("TabSheet4")); }
    QDialog *dialog() const { return f.form->findChild<QDialog *>(QStringLiteral("BusScanDialog")); }
    template <typename T>
    T *in(const char *name) const
    {
        return dialog()->findChild<T *>(QLatin1String(name));
    }

    void scan(int from, int to)
    {
        controlOf<QPushButton>(*page(), "BusScan")->click();
        QVERIFY(dialog());
        in<QSpinBox>("BusScanFrom")->setValue(from);
        in<QSpinBox>("BusScanTo")->setValue(to);
        in<QPushButton>("BusScanStart")->click();
    }

    // Answers (or lets time out) the frames sent since the last call, each answer
    // bringing the next frame; at most `frames` of them.
    void answer(int frames = 1000)
    {
        for (; frames > 0 && answered < f.port->written.size(); --frames) {
            const QByteArray request = f.port->written.at(answered++);
            const int address = quint8(request[0]);
            // Each frame goes out once the one before is over: the last one written is
            // this one, and the watchdog is armed for it.
            periods << f.watchdog->period();
            if (!lateReply.isEmpty()) {
                f.port->deliver(lateReply);
                lateReply.clear();
            }
            if (!stations.contains(address)) {
                f.watchdog->tick();
                continue;
            }
            if (stations[address] == Answer::Refusal) {
                const char refusal[] = {char(address), char(0x83), char(0x02)};
                f.port->deliver(LinkFixture::reply(QByteArray(refusal, sizeof refusal)));
                continue;
            }
            const quint16 reg = quint16(quint8(request[2]) << 8 | quint8(request[3]));
            QByteArray frame = LinkFixture::readReply(quint8(address), quint8(request[5]),
                                                      [&](int i) { return regs.word(quint16(reg + i)); });
            const bool late = stations[address] == Answer::Late
                || (stations[address] == Answer::LateDetail && reg == RegDriveType);
            if (late) {
                lateReply = frame;
                stations[address] = Answer::Registers;
                f.watchdog->tick();
            } else if (stations[address] == Answer::BadCrc) {
                frame[frame.size() - 1] = char(frame.back() ^ 0x55);
                f.port->deliver(frame);
                f.watchdog->tick(); // the garbled reply is not taken: its wait runs out
            } else {
                f.port->deliver(frame);
            }
        }
    }

    QList<int> addressesSent() const
    {
        QList<int> addresses;
        for (const QByteArray &frame : f.port->written)
            addresses << quint8(frame[0]);
        return addresses;
    }
};

} // namespace

class BusScanTest : public QObject {
    Q_OBJECT

private slots:
    void findsTheDrivesAndSetsTheChosenAddress()
    {
        Bus bus;
        bus.stations = {{2, Answer::Registers}, {5, Answer::Registers}, {6, Answer::BadCrc}, {7, Answer::Refusal}};
        bus.scan(1, 8);
        bus.answer();

        // One identity read per address, the type and revision read after each answer.
        // The last address, silent, is read once more: a late reply of it would land there.
        QCOMPARE(bus.addressesSent(), (QList<int>{1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8}));
        auto *list = bus.in<QListWidget>("BusScanList");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), u("站号 2：类型 0441，电流等级 2，版本 0105"));
        QCOMPARE(list->item(1)->text(), u("站号 5：类型 0441，电流等级 2，版本 0105"));
        QCOMPARE(bus.in<QLabel>("BusScanState")->text(),
                 u("扫描完成，找到 2 台驱动器；校验错：6；异常应答：7。双击一台驱动器，设为终端号。"));
        QVERIFY(bus.f.messages.isEmpty()); // a refusal during a scan is a finding, not a box
        QCOMPARE(bus.f.control<QLineEdit>("Edit1")->text(), u("1"));

        emit list->itemDoubleClicked(list->item(1));
        QCOMPARE(bus.f.control<QLineEdit>("Edit1")->text(), u("5"));
        QVERIFY(!bus.dialog()->isVisible());
        bus.f.session().readAll();
        QCOMPARE(quint8(bus.f.port->written.last()[0]), quint8(5));
    }

    // Enter on a found drive takes it, as a double click does: no new scan, the list stays.
    void enterTakesTheChosenDrive()
    {
        Bus bus;
        bus.stations = {{2, Answer::Registers}, {5, Answer::Registers}};
        bus.scan(1, 6);
        bus.answer();
        auto *list = bus.in<QListWidget>("BusScanList");
        QCOMPARE(list->count(), 2);
        const qsizetype sent = bus.f.port->written.size();
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(bus.f.port->written.size(), sent);
        QCOMPARE(list->count(), 2);
        QCOMPARE(bus.f.control<QLineEdit>("Edit1")->text(), u("5"));
        QVERIFY(!bus.dialog()->isVisible());
    }

    // A reply that lands in the next read's wait is a drive answering late: the scan
    // goes back to it with a wider margin instead of counting a stranger or leaving its
    // type unread. Each read's wait is the watchdog's period as its frame goes out:
    // from the read again on, every wait has the doubled margin.
    void lateReplyIsFoundAgain_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<int>>("addresses");
        QTest::addColumn<QList<int>>("margins"); // 0: the first read's usual wait; -n: a detail read
        const int m = BusScan::MarginMs;
        QTest::newRow("identity read late") << int(Answer::Late) << QList<int>{1, 2, 3, 4, 3, 3, 4, 5, 5}
                                            << QList<int>{0, m, m, m, 2 * m, -2 * m, 2 * m, 2 * m, 2 * m};
        QTest::newRow("type and revision read late") << int(Answer::LateDetail) << QList<int>{1, 2, 3, 3, 3, 3, 4, 5, 5}
                                                     << QList<int>{0, m, m, -m, 2 * m, -2 * m, 2 * m, 2 * m, 2 * m};
    }
    void lateReplyIsFoundAgain()
    {
        QFETCH(int, answer);
        QFETCH(QList<int>, addresses);
        QFETCH(QList<int>, margins);
        Bus bus;
        bus.stations = {{3, Answer(answer)}};
        bus.scan(1, 5);
        bus.answer();
        QCOMPARE(bus.addressesSent(), addresses);
        const quint32 baud = bus.f.port->baudRate();
        QList<int> expected{bus.periods.front()};
        for (int i = 1; i < margins.size(); ++i)
            expected << (margins[i] > 0 ? BusScan::probePeriodMs(baud, margins[i])
                                        : BusScan::detailPeriodMs(baud, -margins[i]));
        QCOMPARE(bus.periods, expected);
        QVERIFY(bus.periods.front() >= DefaultWatchdogPeriodMs);
        auto *list = bus.in<QListWidget>("BusScanList");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), u("站号 3：类型 0441，电流等级 2，版本 0105"));
        QCOMPARE(bus.in<QLabel>("BusScanState")->text(), u("扫描完成，找到 1 台驱动器。双击一台驱动器，设为终端号。"));
    }

    // A garbled reply behind a silent address may be that address's reply cut short:
    // it is read again with a wider margin each time, and the garble counts once
    // the margin is at its largest.
    void garbleBehindASilentAddressCountsAtTheLargestMargin()
    {
        Bus bus;
        bus.stations = {{3, Answer::BadCrc}};
        bus.scan(1, 4);
        bus.answer();
        QList<int> expected{1, 2, 3};
        for (int margin = BusScan::MarginMs; margin < BusScan::MaxMarginMs; margin *= 2)
            expected << 2 << 3;
        expected << 4 << 4;
        QCOMPARE(bus.addressesSent(), expected);
        QCOMPARE(bus.in<QLabel>("BusScanState")->text(), u("扫描完成，找到 0 台驱动器；校验错：3"));
    }

    void stopEndsAfterTheReadThatIsOut()
    {
        Bus bus; // nobody answers
        bus.scan(1, 247);
        bus.answer(3);
        auto *start = bus.in<QPushButton>("BusScanStart");
        QCOMPARE(start->text(), u("停止"));
        start->click();
        QVERIFY(!start->isEnabled());
        bus.answer();
        QCOMPARE(bus.addressesSent(), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(bus.in<QLabel>("BusScanState")->text(), u("扫描已停止于站号 4，找到 0 台驱动器"));
        QVERIFY(start->isEnabled());
        QCOMPARE(start->text(), u("开始扫描"));
        QVERIFY(bus.f.session().link().lineIdle());
    }

    void needsAnOpenPort()
    {
        Bus bus;
        bus.f.control<QPushButton>("Button13")->click(); // closes it
        bus.f.messages.clear();
        controlOf<QPushButton>(*bus.page(), "BusScan")->click();
        QCOMPARE(bus.f.messages, QStringList{u("请连接伺服驱动器，并选择与之相连的串口打开!")});
        QVERIFY(!bus.dialog());
    }

    // The window goes while the scan's read is out: its late reply finds nothing.
    void windowClosedMidScan()
    {
        Bus bus;
        bus.stations = {{1, Answer::Registers}};
        bus.scan(1, 3);
        bus.f.form.reset();
        bus.answer();
        QVERIFY(bus.f.session().link().lineIdle());
        QVERIFY(bus.f.messages.isEmpty());
    }
};

QTEST_MAIN(BusScanTest)
#include "tst_busscan.moc"
