// With English chosen, nothing the program writes itself is left in Chinese: the
// window's pages after a read, the report, the comparison export and the monitor's
// recording header, the change journal's table and export. File names the user
// chose may be anything and are left out.
#include "FakeDrive.h"
#include "MainWindowFixture.h"
#include "session/Language.h"
#include "app/ToolsPage.h"
#include "journal/Journal.h"
#include "monitor/MonitorCsv.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QtTest>

namespace {

// Han characters and the full-width punctuation that comes with them ("：", "，").
bool isChinese(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF);
}

// Every line of text that holds a Chinese character, with where it was found.
QStringList chineseLines(const QString &where, const QString &text)
{
    QStringList found;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (std::any_of(line.begin(), line.end(), isChinese))
            found << where + QStringLiteral(": ") + line;
    }
    return found;
}

// What every widget of the window shows or offers: captions, items, cells,
// tooltips. The language box names each language in itself, on purpose.
QStringList chineseInWidgets(QWidget *window)
{
    QStringList found;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        found << chineseLines(name + QStringLiteral(" tooltip"), w->toolTip());
        if (auto *label = qobject_cast<QLabel *>(w))
            found << chineseLines(name, label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            found << chineseLines(name, button->text());
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            found << chineseLines(name, edit->text());
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            found << chineseLines(name, memo->toPlainText());
        else if (auto *combo = qobject_cast<QComboBox *>(w); combo && name != QLatin1String("LanguageBox")) {
            for (int i = 0; i < combo->count(); ++i)
                found << chineseLines(name, combo->itemText(i));
            found << chineseLines(name, combo->currentText());
        } else if (auto *table = qobject_cast<QTableWidget *>(w)) {
            for (int c = 0; c < table->columnCount(); ++c)
                if (table->horizontalHeaderItem(c))
                    found << chineseLines(name, table->horizontalHeaderItem(c)->text());
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 0; c < table->columnCount(); ++c)
                    if (QTableWidgetItem *item = table->item(r, c))
                        found << chineseLines(name, item->text()) << chineseLines(name, item->toolTip());
        }
    }
    return found;
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(%1 missing)").arg(path);
}

// A drive with something in every section a report or a page shows: the
// multi-speed mode with its segment sources, alarms, inputs, a duty.
ParameterImage busyDrive()
{
    ParameterImage image;
    image.setWord(RegCommand, 0x0100);
    image.setWord(RegDriveType, 0x0441);
    image.setWord(RegRevision, 0x0207);
    image.setWord(RegSpeedScale, 1000);
    image.setWord(RegSpeedGain, 100);
    image.setWord(RegPeakCurrent, 550);
    image.setCount(RegSpeedLimit, 200000);
    image.setWord(RegMotorConfig, 0x0004);
    image.setWord(RegInputMode, 15);
    image.setWord(RegSegmentSource, 0x1234);
    image.setWord(RegAlarm, 0x0049);
    image.setWord(RegInputState, 0x0015);
    image.setWord(RegPwmDuty, 16384);
    image.setWord(RegBusVoltage, 2400);
    return image;
}

} // namespace

class EnglishTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { applyLanguage(Language::Chinese); }

    void nothingChineseInEnglish()
    {
        QTemporaryDir dir;
        Journal journal;
        journal.open(dir.filePath(QStringLiteral("journal.sqlite")));
        MainWindowFixture f;
        f.session().setJournal(&journal);
        FakeDrive drive{f.port};
        drive.regs = busyDrive();
        MainWindowFixture::userSelects(f.control<QComboBox>("LanguageBox"), 1);

        f.control<QAbstractButton>("Button12")->click();
        drive.answer();
        // An unsaved change, so the EEPROM mark and its list show.
        auto *gain = f.control<QLineEdit>("Vp");
        gain->setText(QStringLiteral("120"));
        QTest::keyClick(gain, Qt::Key_Return);
        drive.answer();

        QFile reference(dir.filePath(QStringLiteral("reference.esp")));
        ParameterImage file = busyDrive();
        file.setWord(RegSpeedGain, 77);
        QVERIFY(reference.open(QIODevice::WriteOnly) && reference.write(file.toFileBytes()) == ParameterImage::FileSize);
        reference.close();
        auto *tools = f.form->findChild<ToolsPage *>(QStringLiteral("TabSheet4"));
        f.prompts.chooseOpen = [&] { return reference.fileName(); };
        controlOf<QPushButton>(*tools, "CompareFile")->click();
        drive.answer();
        QVERIFY(tools->comparison() && tools->comparison()->driveRead);

        const QString csv = dir.filePath(QStringLiteral("comparison.csv"));
        f.prompts.chooseSave = [&] { return csv; };
        controlOf<QPushButton>(*tools, "CompareExport")->click();
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        f.prompts.chooseSave = [&] { return pdf; };
        controlOf<QPushButton>(*tools, "ReportButton")->click();
        const QString journalCsv = dir.filePath(QStringLiteral("journal.csv"));
        f.prompts.chooseSave = [&] { return journalCsv; };
        f.control<QAbstractButton>("JournalExport")->click();
        QCOMPARE(f.messages, QStringList{});

        // The mark's list of unsaved changes is painted a moment after the change.
        auto *mark = f.control<QLabel>("EepromState");
        QTRY_VERIFY(mark->toolTip().contains(QStringLiteral("Speed P gain: 120")));

        CsvMeta meta;
        QStringList found = chineseInWidgets(f.form.get());
        found << chineseLines(QStringLiteral("comparison export"), readAll(csv));
        const QString journalText = readAll(journalCsv);
        QVERIFY2(journalText.contains(QStringLiteral("Speed P gain")), qPrintable(journalText));
        found << chineseLines(QStringLiteral("journal export"), journalText);
        QString report = readAll(dir.filePath(QStringLiteral("report.html")));
        report.remove(QStringLiteral("WenQuanYi Micro Hei")); // the font list names Chinese fonts by their Latin names
        found << chineseLines(QStringLiteral("report"), report);
        found << chineseLines(QStringLiteral("monitor recording"), csvHead(meta));
        for (const QString &line : found)
            qWarning().noquote() << line;
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 lines in Chinese").arg(found.size())));
    }
};

QTEST_MAIN(EnglishTest)
#include "tst_english.moc"
