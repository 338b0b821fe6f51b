// The commissioning report: its content from a fixed image, the PDF's text as a
// reader extracts it (Chinese included, so the font is embedded), the HTML beside
// it, and a path that cannot be written.
#include "MainWindowFixture.h"
#include "app/ReportWriter.h"
#include "app/ToolsPage.h"
#include "commands/ParameterRows.h"
#include "commands/Report.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

ReportInputs fixedInputs()
{
    ReportInputs in;
    in.when = QDateTime(QDate(2024, 5, 17), QTime(14, 30, 5));
    in.programVersion = QStringLiteral("9.8.7");
    in.port = QStringLiteral("ttyUSB3");
    in.baudRate = QStringLiteral("19200");
    in.terminalNumber = QStringLiteral("12");
    ParameterImage &image = in.image;
    image.setWord(RegCommand, 0x0300);
    image.setWord(RegDriveType, 0x0441);
    image.setWord(RegRevision, 0x0207);
    image.setWord(RegSpeedScale, 1000);
    image.setWord(RegCurrentGain, 321);
    image.setWord(RegPeakCurrent, 1234);
    image.setCount(RegSpeedLimit, 200000);
    image.setWord(RegInputMode, 11);
    image.setCount(RegInternalSpeed, 100000);
    image.setWord(RegHeartbeat, 480);
    image.setWord(RegSignalPolarity, 0x0006);
    image.setWord(RegMotorConfig, 0x0105);
    image.setWord(RegAlarm, 0x0048);
    in.eepromUnsaved = true;
    in.eepromChanges = QStringList{u("峰值电流：12.34 A")};
    Comparison c;
    c.fileName = QStringLiteral("reference.esp");
    c.driveRead = true;
    c.differences = 1;
    ComparisonRow row;
    row.reg = RegSpeedGain;
    row.caption = u("速度比例");
    row.fileValue = QStringLiteral("77");
    row.driveValue = QStringLiteral("0");
    row.compared = row.differs = true;
    c.rows << row;
    in.comparison = c;
    for (int i = 1; i <= 250; ++i)
        in.frameLog << QStringLiteral("frame-%1").arg(i, 3, 10, QLatin1Char('0'));
    return in;
}

// The PDF's text as a reader gets it, one string; empty when it cannot be had.
QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Spaces and line breaks are where the layout put them, not part of the content.
QString squeezed(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

} // namespace

class ReportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext is missing: scripts/deps installs poppler-utils");
    }

    // What the report says, whatever it is written into: every item the
    // commissioning record asks for, every parameter row with its value and unit.
    void content()
    {
        const ReportInputs in = fixedInputs();
        const QString html = reportHtml(in);
        const QStringList expected = {
            u("2024-05-17 14:30:05"), u("9.8.7"), u("ttyUSB3"), u("19200"), u("<td>12</td>"),
            u("<td>0441</td>"), u("<td>0207</td>"), u("<td>电流等级</td><td>3</td>"),
            u("<td>输入选择</td><td>速度内部给定</td>"), u("<td>内部给定速度</td><td>1500 rpm</td>"),
            u("<td>心跳时间</td><td>480 ms</td>"), u("<td>使能信号极性</td><td>高电平有效</td>"),
            u("<td>刹车信号极性</td><td>高电平刹车</td>"), u("<td>方向信号极性</td><td>高电平正转</td>"),
            u("<td>霍尔传感器</td><td>Deg_240</td>"), u("<td>电机极对数</td><td>5对极</td>"),
            u("<td>报警信息</td><td>过流、软件禁能</td>"), u("未保存"), u("峰值电流：12.34 A"),
            u("reference.esp"), u("<td>速度比例</td><td>77</td><td>0</td>"),
            u("<td>PWM输入占空比</td><td>0.00%</td>"), // its form carries the unit
        };
        for (const QString &text : expected)
            QVERIFY2(html.contains(text), qPrintable(text));
        const quint16 k = shownSpeedScale(in.image);
        for (const ParameterRow &row : ParameterRows) {
            if (!row.setting)
                continue;
            const QString line = QStringLiteral("<td>0x%1</td><td>%2</td><td>%3</td><td>%4</td>")
                                     .arg(QString::number(row.reg, 16).toUpper(), rowCaption(row).toHtmlEscaped(),
                                          rowText(row, in.image, k).toHtmlEscaped(), rowUnit(row));
            QVERIFY2(html.contains(line), qPrintable(line));
        }
        // The last 200 frame-log lines, not more.
        QVERIFY(!html.contains(QStringLiteral("frame-050\n")));
        QVERIFY(html.contains(QStringLiteral("frame-051\n")));
        QVERIFY(html.contains(QStringLiteral("frame-250")));
    }

    void withoutComparisonOrChanges()
    {
        ReportInputs in = fixedInputs();
        in.comparison.reset();
        in.eepromUnsaved = false;
        in.eepromChanges.clear();
        const QString html = reportHtml(in);
        QVERIFY(!html.contains(u("参考文件"))); // no comparison, no section for one
        QVERIFY(html.contains(u("本次连接中的参数修改均已保存到EEPROM")));
        QVERIFY(!html.contains(u("未保存")));
    }

    // The PDF carries the same content as text a reader can extract, Chinese
    // included; the HTML beside it is the content itself.
    void pdfAndHtml()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        const ReportInputs in = fixedInputs();
        const QString html = reportHtml(in);
        QCOMPARE(writeReportFiles(html, pdf), QString());
        QFile htmlFile(dir.filePath(QStringLiteral("report.html")));
        QVERIFY(htmlFile.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(htmlFile.readAll()), html);

        const QString text = squeezed(pdfText(pdf));
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        for (const char *item : {"调试报告", "基本信息", "2024-05-17", "ttyUSB3", "速度内部给定", "过流、软件禁能",
                                 "峰值电流：12.34A", "reference.esp", "frame-250"})
            QVERIFY2(text.contains(squeezed(u(item))), item);
        const quint16 k = shownSpeedScale(in.image);
        for (const ParameterRow &row : ParameterRows) {
            if (!row.setting)
                continue;
            const QString line = squeezed(QStringLiteral("0x%1%2%3%4")
                                              .arg(QString::number(row.reg, 16).toUpper(), rowCaption(row),
                                                   rowText(row, in.image, k), rowUnit(row)));
            QVERIFY2(text.contains(line), qPrintable(line));
        }
        // Only the report itself is left in the folder: no temporaries.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{QStringLiteral("report.html"), QStringLiteral("report.pdf")}));
    }

    // Laid out on pages, no table row crosses a page's bottom edge: every cell of a
    // row lies on one page, for several page heights (rows fall at every place). A
    // row taller than a page's text cannot be kept whole.
    void rowsAreNotSplitAcrossPages_data()
    {
        QTest::addColumn<double>("pageHeight");
        for (const double h : {300.0, 421.0, 600.0, 842.0})
            QTest::newRow(qPrintable(QString::number(h))) << h;
    }
    void rowsAreNotSplitAcrossPages()
    {
        QFETCH(double, pageHeight);
        QTextDocument document;
        // Narrow: captions wrap, and rows are of several lines.
        setReportDocument(document, reportHtml(fixedInputs()), QSizeF(380, pageHeight));
        QAbstractTextDocumentLayout *layout = document.documentLayout();
        int tables = 0;
        int rowsChecked = 0;
        for (QTextFrame *frame : document.rootFrame()->childFrames()) {
            auto *table = qobject_cast<QTextTable *>(frame);
            if (!table)
                continue;
            ++tables;
            for (int r = 0; r < table->rows(); ++r) {
                double top = 1e12;
                double bottom = -1;
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                        const QRectF box = layout->blockBoundingRect(it.currentBlock());
                        top = std::min(top, box.top());
                        bottom = std::max(bottom, box.bottom());
                    }
                }
                if (bottom < 0 || bottom - top > pageHeight / 2)
                    continue; // no text, or too tall to move whole
                ++rowsChecked;
                QVERIFY2(int(top / pageHeight) == int((bottom - 0.01) / pageHeight),
                         qPrintable(QStringLiteral("table %1 row %2: %3..%4").arg(tables).arg(r).arg(top).arg(bottom)));
            }
        }
        QVERIFY(tables >= 3);
        QVERIFY(rowsChecked > 60);
    }

    // A report that cannot be written: the message names the file and why, and
    // neither file is left, not even half of one.
    void unwritablePath_data()
    {
        QTest::addColumn<QString>("pdfName");
        QTest::addColumn<QString>("failing");
        QTest::newRow("no such folder") << QStringLiteral("missing/report.pdf") << QStringLiteral("missing/report.pdf");
        QTest::newRow("the HTML's name is a folder") << QStringLiteral("report.pdf") << QStringLiteral("report.html");
    }
    void unwritablePath()
    {
        QFETCH(QString, pdfName);
        QFETCH(QString, failing);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("report.html")) || pdfName.startsWith(QLatin1String("missing")));
        const QString message = writeReportFiles(reportHtml(fixedInputs()), dir.filePath(pdfName));
        QVERIFY2(message.startsWith(u("调试报告 %1 保存失败：").arg(QDir::toNativeSeparators(dir.filePath(failing)))),
                 qPrintable(message));
        QVERIFY(message.size() > u("调试报告 %1 保存失败：").arg(QDir::toNativeSeparators(dir.filePath(failing))).size());
        QVERIFY(!QFile::exists(dir.filePath(pdfName)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});
    }

    // The button: after a read, a report of what the window shows; before one, the
    // reason and no file.
    void button()
    {
        MainWindowFixture f;
        auto *page = f.form->findChild<ToolsPage *>(QStringLiteral("TabSheet4"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        f.prompts.chooseSave = [pdf] { return pdf; };
        controlOf<QPushButton>(*page, "ReportButton")->click();
        QCOMPARE(f.messages, QStringList{u("请先读取驱动器参数")});
        QVERIFY(!QFile::exists(pdf));

        f.messages.clear();
        f.control<QPushButton>("Button12")->click();
        f.deliverFullRead({{RegSpeedGain, 4321}, {RegSpeedScale, 1000}});
        // The connection as chosen in the window now, typed names included.
        f.control<QComboBox>("ComSelBox")->setEditText(QStringLiteral("ttyUSB7"));
        f.control<QLineEdit>("Edit1")->setText(QStringLiteral("12"));
        controlOf<QPushButton>(*page, "ReportButton")->click();
        QCOMPARE(f.messages, QStringList{});
        QCOMPARE(f.prompts.files.last().filter, QStringLiteral("*.pdf"));
        QFile html(dir.filePath(QStringLiteral("r.html")));
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(html.readAll());
        QVERIFY(text.contains(u("<td>速度比例</td><td>4321</td>")));
        QVERIFY(text.contains(u("<td>串口</td><td>ttyUSB7</td>")));
        QVERIFY(text.contains(u("<td>波特率</td><td>9600</td>")));
        QVERIFY(text.contains(u("<td>终端号</td><td>12</td>")));
        // The read's frame, from the log, with the time it went; nothing of the
        // window's own controls.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("(\\n|<pre>)\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  01 03 80 00 00 37"))));
        QVERIFY(!text.contains(QStringLiteral("Memo1")));
        QVERIFY(QFileInfo(pdf).size() > 0);
    }

    // The monitor's captures of the run: listed, the newest one's plot in the HTML as a
    // picture of its own and in the PDF as an image; none said so.
    void captures()
    {
        ReportInputs in = fixedInputs();
        QVERIFY(reportHtml(in).contains(u("本次运行没有触发记录")));
        in.captures << ReportCapture{QDateTime(QDate(2024, 5, 17), QTime(14, 31, 2, 125)), u("报警：过流"), u("任一报警"), 250, 375}
                    << ReportCapture{QDateTime(QDate(2024, 5, 17), QTime(14, 40, 0, 5)), u("报警：霍尔值异常"), u("任一报警"), 30, 375};
        QImage plot(60, 30, QImage::Format_RGB32);
        plot.fill(Qt::darkGreen);
        QBuffer buffer(&in.newestCapturePng);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && plot.save(&buffer, "PNG"));
        const QString html = reportHtml(in);
        QVERIFY(!html.contains(u("本次运行没有触发记录")));
        QVERIFY(html.contains(u("<td>2024-05-17 14:31:02.125</td><td>报警：过流</td><td>任一报警</td><td>250 / 375</td>")));
        QVERIFY(html.contains(u("<td>2024-05-17 14:40:00.005</td><td>报警：霍尔值异常</td>")));
        QVERIFY(html.contains(QStringLiteral("<img src=\"data:image/png;base64,%1\"").arg(QString::fromLatin1(in.newestCapturePng.toBase64()))));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        QCOMPARE(writeReportFiles(html, pdf), QString());
        QVERIFY(squeezed(pdfText(pdf)).contains(squeezed(u("报警：霍尔值异常"))));
        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QVERIFY(images.waitForFinished(60000) && images.exitCode() == 0);
        // A header of two lines, then one line per image: the plot.
        const QStringList lines = QString::fromUtf8(images.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
    }
};

QTEST_MAIN(ReportTest)
#include "tst_report.moc"
