// Comparing a parameter file with the drive: the table's rows and shown forms, what
// counts as a difference, the tools page's flow over a drive (equal, different,
// refused by the drive, silent), a file of the wrong size, the filter and the CSV.
#include "FakeDrive.h"
#include "MainWindowFixture.h"
#include "app/ToolsPage.h"
#include "commands/Compare.h"
#include "commands/Download.h"
#include "commands/Report.h"
#include "params/ReadBack.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// A supported drive's image after a full read, with values in every kind of row.
ParameterImage driveImage()
{
    ParameterImage image;
    image.setWord(RegCommand, 0x0100);
    image.setWord(RegDriveType, 0x0441);
    image.setWord(RegSpeedScale, 1000);
    image.setWord(RegSpeedGain, 100);
    image.setWord(RegPeakCurrent, 550);
    image.setCount(RegSpeedLimit, 200000);
    image.setWord(RegAccelTime, 150);
    image.setWord(RegMotorConfig, 0x0004);
    image.setWord(RegInputMode, 11);
    image.setWord(RegSignalPolarity, 0x0001);
    image.setWord(RegHeartbeat, 250);
    image.setWord(RegPwmFullTorque, quint16(-150));
    image.setWord(RegBusVoltage, 2400);
    return image;
}

const ComparisonRow *rowFor(const Comparison &c, quint16 reg, const QString &caption)
{
    for (const ComparisonRow &row : c.rows)
        if (row.reg == reg && row.caption == caption)
            return &row;
    return nullptr;
}

bool covered(const Comparison &c, quint16 reg)
{
    for (const ComparisonRow &row : c.rows)
        if (reg >= row.reg && reg < row.reg + row.words)
            return true;
    return false;
}

struct Rig {
    MainWindowFixture f;
    FakeDrive drive{f.port};
    QTemporaryDir dir;
    ToolsPage *page = f.form->findChild<ToolsPage *>(QStringLiteral("TabSheet4"));
    template <typename T>
    T *in(const char *name) const
    {
        return controlOf<T>(*page, name);
    }

    Rig() { drive.regs = driveImage(); }

    QString writeFile(const QByteArray &bytes, const QString &name = QStringLiteral("set.esp"))
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(bytes);
        return path;
    }
    // Compares with a file and lets the drive answer.
    void compare(const QString &path)
    {
        f.prompts.chooseOpen = [path] { return path; };
        in<QPushButton>("CompareFile")->click();
        drive.answer();
    }
    QStringList shownCaptions() const
    {
        QStringList captions;
        for (int r = 0; r < in<QTableWidget>("CompareTable")->rowCount(); ++r)
            captions << in<QTableWidget>("CompareTable")->item(r, 1)->text();
        return captions;
    }
};

} // namespace

class CompareTest : public QObject {
    Q_OBJECT

private slots:
    // Every register the download writes and every value the main window shows has a
    // row; what neither touches has none.
    void rowsCoverDownloadAndWindow()
    {
        const ParameterImage image = driveImage();
        const Comparison c = compareWithDrive(QStringLiteral("a.esp"), image, image);
        for (const DownloadRow &row : DownloadTable)
            QVERIFY2(covered(c, row.reg), qPrintable(QString::number(row.reg, 16)));
        for (const WindowField &row : WindowFields)
            QVERIFY2(covered(c, row.reg), qPrintable(QString::number(row.reg, 16)));
        for (const quint16 reg : {RegInternalTorque, RegAnalogFullTorque, RegUnlockSeed, RegSpeedScale,
                                  quint16(0x8023), RegSegmentSource, RegSegmentSpeed0})
            QVERIFY2(!covered(c, reg), qPrintable(QString::number(reg, 16)));
        QCOMPARE(c.differences, 0);
        QVERIFY(c.driveRead);
    }

    // Each kind of difference, shown in the form the windows use; what the drive
    // reports about itself is shown but never counted.
    void differences_data()
    {
        QTest::addColumn<quint16>("reg");
        QTest::addColumn<quint16>("fileWord");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("fileValue");
        QTest::addColumn<QString>("driveValue");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("counted");

        QTest::newRow("integer") << RegSpeedGain << quint16(120) << u("速度比例") << u("120") << u("100") << u("") << true;
        QTest::newRow("hundredths") << RegPeakCurrent << quint16(500) << u("峰值电流") << u("5.00") << u("5.50") << u("A")
                                    << true;
        QTest::newRow("seconds") << RegAccelTime << quint16(5) << u("加速时间") << u("0.05") << u("1.50") << u("s") << true;
        // 200067 counts are 3001 rpm: the low word alone differs; with the high word 0,
        // 0x0D40 counts are 51 rpm.
        QTest::newRow("speed, low word") << RegSpeedLimit << quint16(200067 & 0xFFFF) << u("速度限制") << u("3001")
                                         << u("3000") << u("rpm") << true;
        QTest::newRow("speed, high word") << quint16(RegSpeedLimit + 1) << quint16(0) << u("速度限制") << u("51")
                                          << u("3000") << u("rpm") << true;
        QTest::newRow("signed hundredths") << RegPwmFullTorque << quint16(150) << u("PWM占空比100%对应力矩电流") << u("1.50")
                                           << u("-1.50") << u("A") << true;
        QTest::newRow("polarity bit") << RegSignalPolarity << quint16(0x0000) << u("使能信号极性") << u("高电平有效")
                                      << u("低电平有效") << u("") << true;
        QTest::newRow("pole pairs") << RegMotorConfig << quint16(0x0008) << u("电机极对数") << u("8对极") << u("4对极")
                                    << u("") << true;
        QTest::newRow("pole pairs without an item") << RegMotorConfig << quint16(0x0007) << u("电机极对数")
                                                    << u("未定义（7）") << u("4对极") << u("") << true;
        QTest::newRow("hall arrangement") << RegMotorConfig << quint16(0x0104) << u("霍尔传感器") << u("Deg_240")
                                          << u("Deg_120") << u("") << true;
        QTest::newRow("input mode") << RegInputMode << quint16(13) << u("输入选择") << u("速度PWM输入")
                                    << u("速度内部给定") << u("") << true;
        QTest::newRow("uninterpreted word") << quint16(0x801D) << quint16(7) << u("保留") << u("7") << u("0") << u("")
                                            << true;
        QTest::newRow("heartbeat") << RegHeartbeat << quint16(100) << u("心跳时间") << u("100") << u("250") << u("ms")
                                   << true;
        QTest::newRow("bus voltage, reported") << RegBusVoltage << quint16(2412) << u("电源电压") << u("24.12")
                                               << u("24.00") << u("V") << false;
        QTest::newRow("alarms, reported") << RegAlarm << quint16(0x0009) << u("报警信息") << u("短路、过流") << u("无")
                                          << u("") << false;
        QTest::newRow("identity, reported") << RegCommand << quint16(0x0300) << u("驱动器标识")
                                            << u("电流等级 3，标识字 0300") << u("电流等级 1，标识字 0100") << u("")
                                            << false;
    }
    void differences()
    {
        QFETCH(quint16, reg);
        QFETCH(quint16, fileWord);
        QFETCH(QString, caption);
        QFETCH(QString, fileValue);
        QFETCH(QString, driveValue);
        QFETCH(QString, unit);
        QFETCH(bool, counted);
        const ParameterImage drive = driveImage();
        ParameterImage file = drive;
        file.setWord(reg, fileWord);
        const Comparison c = compareWithDrive(QStringLiteral("a.esp"), file, drive);
        const quint16 first = reg == RegSpeedLimit + 1 ? RegSpeedLimit : reg;
        const ComparisonRow *row = rowFor(c, first, caption);
        QVERIFY(row);
        QCOMPARE(row->fileValue, fileValue);
        QCOMPARE(row->driveValue, driveValue);
        QCOMPARE(row->unit, unit);
        QCOMPARE(row->differs, counted);
        QCOMPARE(c.differences, counted ? 1 : 0);
        // A shared word: only the row whose bits changed differs.
        for (const ComparisonRow &other : c.rows)
            if (&other != row)
                QVERIFY2(!other.differs, qPrintable(other.caption));
    }

    // Equal and different over a drive, the count, the highlight and the filter.
    void pageEqualAndDifferent()
    {
        Rig rig;
        const QTabWidget *pages = rig.f.control<QTabWidget>("PageControl1");
        QCOMPARE(pages->tabText(pages->indexOf(rig.page)), u("工具"));
        rig.compare(rig.writeFile(driveImage().toFileBytes()));
        QVERIFY(rig.page->comparison());
        QCOMPARE(rig.in<QLabel>("CompareCount")->text(), u("共 %1 项，不同 0 项").arg(rig.page->comparison()->rows.size()));
        // The ordinary watched full read, and nothing else.
        QCOMPARE(rig.drive.requests, QList<QByteArray>{readHoldingFrame(1, RegFirst, FullReadCount)});
        rig.in<QCheckBox>("CompareOnlyDifferences")->setChecked(true);
        QCOMPARE(rig.in<QTableWidget>("CompareTable")->rowCount(), 0);

        ParameterImage file = driveImage();
        file.setWord(RegSpeedGain, 120);
        file.setWord(RegHeartbeat, 100);
        file.setWord(RegBusVoltage, 1200); // reported: never a difference
        rig.compare(rig.writeFile(file.toFileBytes(), QStringLiteral("other.esp")));
        QCOMPARE(rig.in<QLabel>("CompareCount")->text(), u("共 %1 项，不同 2 项").arg(rig.page->comparison()->rows.size()));
        QCOMPARE(rig.shownCaptions(), (QStringList{u("速度比例"), u("心跳时间")}));
        QVERIFY(rig.in<QTableWidget>("CompareTable")->item(0, 3)->background() != rig.in<QTableWidget>("CompareTable")->item(0, 3)->foreground());
        rig.in<QCheckBox>("CompareOnlyDifferences")->setChecked(false);
        QCOMPARE(rig.in<QTableWidget>("CompareTable")->rowCount(), rig.page->comparison()->rows.size());
        // The same highlight on both rows that differ, and on no other.
        int highlighted = 0;
        for (int r = 0; r < rig.in<QTableWidget>("CompareTable")->rowCount(); ++r)
            highlighted += rig.in<QTableWidget>("CompareTable")->item(r, 4)->background().style() != Qt::NoBrush ? 1 : 0;
        QCOMPARE(highlighted, 2);
    }

    // A file that is no parameter file of this drive: Button11's message, nothing
    // read, nothing sent, and the last comparison stays.
    void wrongSizeFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("one byte short") << 235;
        QTest::newRow("one byte long") << 237;
        QTest::newRow("empty") << 0;
    }
    void wrongSizeFile()
    {
        QFETCH(int, size);
        Rig rig;
        const QString path = rig.writeFile(QByteArray(size, '\x01'), QStringLiteral("bad.esp"));
        rig.compare(path);
        QCOMPARE(rig.f.messages,
                 QStringList{u("参数文件 %1 装载失败：文件长度为 %2 字节，参数文件应为 236 字节")
                                 .arg(QDir::toNativeSeparators(path))
                                 .arg(size)});
        QVERIFY(rig.f.port->written.isEmpty());
        QVERIFY(!rig.page->comparison());
        QVERIFY(!rig.in<QPushButton>("CompareDownload")->isEnabled());
    }

    // A drive that does not answer: the read's own retries, its "通信超时", and a
    // table that says the drive could not be read.
    void silentDrive()
    {
        Rig rig;
        rig.drive.silent = true;
        rig.compare(rig.writeFile(driveImage().toFileBytes()));
        QVERIFY(rig.page->waitingForDrive());
        int ticks = 0;
        while (rig.f.watchdog->tick())
            ++ticks;
        QCOMPARE(ticks, 51);
        QCOMPARE(rig.f.port->written.size(), 51); // the read and its 50 retries
        QCOMPARE(rig.f.messages, QStringList{u("通信超时")});
        QVERIFY(!rig.page->waitingForDrive());
        QCOMPARE(rig.in<QLabel>("CompareCount")->text(), u("未能读取驱动器"));
        const Comparison &c = *rig.page->comparison();
        QVERIFY(!c.driveRead);
        QCOMPARE(c.differences, 0);
        for (const ComparisonRow &row : c.rows)
            QCOMPARE(row.driveValue, u("未能读取驱动器"));
        // Nothing compared, and nothing said otherwise: no export, and the report
        // says so instead of counting no differences.
        rig.f.messages.clear();
        const QString csv = rig.dir.filePath(QStringLiteral("result.csv"));
        rig.f.prompts.chooseSave = [csv] { return csv; };
        rig.in<QPushButton>("CompareExport")->click();
        QCOMPARE(rig.f.messages, QStringList{u("没有可导出的比较结果")});
        QVERIFY(!QFile::exists(csv));
        ReportInputs in;
        in.comparison = c;
        const QString html = reportHtml(in);
        QVERIFY(html.contains(u("未能读取驱动器，未比较")));
        QVERIFY(!html.contains(u("不同项")));
        rig.f.messages.clear();
        // A read that arrives later is an ordinary read: the table stays.
        rig.drive.silent = false;
        rig.f.control<QPushButton>("Button12")->click();
        rig.drive.answered = int(rig.f.port->written.size()) - 1;
        rig.drive.answer();
        QVERIFY(!rig.page->comparison()->driveRead);
    }

    // "下载此文件": the ordinary download, then the comparison again; what the drive
    // refused is what is left.
    // With the motor turning at the last read it asks first, and the answer decides.
    void downloadThisFile_data()
    {
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<int>("turningAnswer"); // -2: the motor stands, no question
        QTest::newRow("accepted") << false << -2;
        QTest::newRow("gain refused") << true << -2;
        QTest::newRow("turning, download anyway") << false << 0;
        QTest::newRow("turning, cancelled") << false << 1;
    }
    void downloadThisFile()
    {
        QFETCH(bool, refuses);
        QFETCH(int, turningAnswer);
        Rig rig;
        if (refuses)
            rig.drive.refused << RegSpeedGain;
        if (turningAnswer != -2) {
            rig.drive.regs.setCount(RegSpeedActual, 20000);
            rig.f.prompts.answer = [turningAnswer](const QString &, const QStringList &) { return turningAnswer; };
        }
        ParameterImage file = driveImage();
        file.setWord(RegSpeedGain, 120);
        file.setCount(RegThresholdSpeed, 6667);
        file.setWord(0x8020, 9);
        file.setWord(RegSignalPolarity, 0x0005);
        rig.compare(rig.writeFile(file.toFileBytes()));
        QCOMPARE(rig.page->comparison()->differences, 4);
        rig.drive.requests.clear();

        rig.in<QPushButton>("CompareDownload")->click();
        rig.drive.answer();
        if (turningAnswer == -2) {
            QCOMPARE(rig.f.prompts.questions, QStringList{});
        } else {
            QCOMPARE(rig.f.prompts.questions, QStringList{u("电机正在运转，下载将改变运行参数。仍要下载吗？")});
            if (turningAnswer == 1) {
                QCOMPARE(rig.drive.requests, QList<QByteArray>{});
                QCOMPARE(rig.page->comparison()->differences, 4);
                return;
            }
        }
        // The seed read, the 35 writes and the final full read: Button11's 37 requests.
        QCOMPARE(rig.drive.requests.size(), 37);
        QCOMPARE(rig.drive.requests.first(), readHoldingFrame(1, RegUnlockSeed, 1));
        QCOMPARE(rig.drive.requests.last(), readHoldingFrame(1, RegFirst, FullReadCount));
        QVERIFY(rig.page->comparison()->driveRead);
        QCOMPARE(rig.page->comparison()->differences, refuses ? 1 : 0);
        rig.in<QCheckBox>("CompareOnlyDifferences")->setChecked(true);
        QCOMPARE(rig.shownCaptions(), refuses ? QStringList{u("速度比例")} : QStringList{});
        QVERIFY(rig.f.messages.isEmpty());
    }

    // The CSV holds every row with its mark; a path that cannot be written says so
    // and leaves nothing behind.
    void exportCsv()
    {
        Rig rig;
        ParameterImage file = driveImage();
        file.setWord(RegSpeedGain, 120);
        rig.compare(rig.writeFile(file.toFileBytes()));
        const QString csv = rig.dir.filePath(QStringLiteral("result.csv"));
        rig.f.prompts.chooseSave = [csv] { return csv; };
        rig.in<QPushButton>("CompareExport")->click();
        QFile in(csv);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), rig.page->comparison()->rows.size() + 1);
        QCOMPARE(lines.first(), u("地址,名称,单位,文件值,驱动器值,不同"));
        QVERIFY(lines.contains(u("0x8008,速度比例,,120,100,是")));
        QVERIFY(lines.contains(u("0x8017-0x8018,速度限制,rpm,3000,3000,否")));
        QVERIFY(lines.contains(u("0x8007,电源电压,V,24.00,24.00,不比较")));

        const QString blocked = rig.dir.filePath(QStringLiteral("no-such-folder/result.csv"));
        rig.f.prompts.chooseSave = [blocked] { return blocked; };
        rig.in<QPushButton>("CompareExport")->click();
        QCOMPARE(rig.f.messages.size(), 1);
        QVERIFY2(rig.f.messages.first().startsWith(u("比较结果 %1 保存失败：").arg(QDir::toNativeSeparators(blocked))),
                 qPrintable(rig.f.messages.first()));
        QVERIFY(!QFile::exists(blocked));
    }

    // A field with a comma or a quote stays one field.
    void csvQuoting()
    {
        Comparison c;
        ComparisonRow row;
        row.reg = 0x8001;
        row.caption = u("a,b");
        row.fileValue = u("say \"x\"");
        c.rows << row;
        const QString text = QString::fromUtf8(comparisonCsv(c).mid(3));
        QVERIFY2(text.contains(u("0x8001,\"a,b\",,\"say \"\"x\"\"\",,不比较")), qPrintable(text));
    }
};

QTEST_MAIN(CompareTest)
#include "tst_compare.moc"
