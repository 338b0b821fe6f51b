// The change journal in the window over a drive that answers: what each source of a
// write records, undo of one change and of the whole connection, the table and its
// filter, the export, the report, and a journal that is off.
#include "../tools/FakeDrive.h"
#include "MainWindowFixture.h"
#include "session/Language.h"
#include "app/ToolsPage.h"
#include "commands/Download.h"
#include "commands/JournalRows.h"
#include "commands/ParameterFile.h"
#include "commands/Report.h"
#include "journal/Journal.h"
#include "modes/ModeEntries.h"
#include "params/Conversions.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

#include <sys/fsuid.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString Refused = u"该参数已被其他操作修改，未撤销"_s;

// The drive's values before anything is changed: a speed count that no rpm gives
// back exactly at K = 1000, and words shared by several settings with bits set
// beyond the one a combo changes.
const QHash<quint16, quint16> DriveWords{
    {RegSpeedGain, 100},
    {RegSpeedLimit, 0x86A1}, {RegSpeedLimit + 1, 0x0001}, // 100001 counts: 1500.015 rpm
    {RegMotorConfig, 0x0102},                              // Deg_240, 2 pole pairs
    {RegSignalPolarity, 0xA5A2},
    {RegPeakCurrent, 300},
    {RegContinuousCurrent, 200},
};

// Root passes every permission check: while this lives, the thread meets files as
// the user "nobody" does (a filesystem user other than 0 drops the override).
struct AsNobody {
    int was = int(setfsuid(65534));
    ~AsNobody() { setfsuid(uid_t(was)); }
};

// A window over a drive that has been read once, with its journal in a fresh folder
// (opened as "nobody" would open it, when asked).
struct Rig {
    QTemporaryDir dir;
    Journal journal;
    MainWindowFixture f;
    FakeDrive drive{f.port};

    enum class Read { First, Never };
    explicit Rig(const QString &journalPath = {}, bool asNobody = false, Read read = Read::First)
    {
        {
            std::optional<AsNobody> nobody;
            if (asNobody && geteuid() == 0)
                nobody.emplace();
            journal.open(journalPath.isEmpty() ? dir.filePath(u"share/espconfig/journal.sqlite"_s) : journalPath);
        }
        f.session().setJournal(&journal);
        for (auto it = DriveWords.begin(); it != DriveWords.end(); ++it)
            drive.regs.setWord(it.key(), it.value());
        if (read == Read::Never)
            return;
        f.control<QPushButton>("Button12")->click();
        drive.answer();
    }
    ToolsPage &page() { return *f.form->findChild<ToolsPage *>(); }
    template <typename T>
    T *in(const char *name)
    {
        return controlOf<T>(page(), name);
    }
    QList<JournalChange> changes() { return f.session().connectionChanges(); }
    void enter(const char *name, const QString &text)
    {
        f.control<QLineEdit>(name)->setText(text);
        f.form->EntryKeyPress(windowField(name), 13);
        drive.answer();
        QCoreApplication::processEvents(); // the event loop back: the acknowledgement recorded
    }
    // Undo of the table's row, answered by the drive.
    void undoRow(int row)
    {
        page().refreshJournal();
        in<QTableWidget>("JournalTable")->selectRow(row);
        QVERIFY(in<QPushButton>("JournalUndo")->isEnabled());
        in<QPushButton>("JournalUndo")->click();
        drive.answer();
    }
    // A download of the drive's image with these words changed, answered.
    void download(const QHash<quint16, quint16> &words)
    {
        ParameterImage file = f.image();
        for (auto it = words.begin(); it != words.end(); ++it)
            file.setWord(it.key(), it.value());
        const QString path = dir.filePath(u"params.esp"_s);
        QCOMPARE(writeParameterFile(file, path), QString());
        QVERIFY(f.session().loadParameterFile(path));
        f.session().startDownload();
        drive.answer();
    }
    QStringList tableRow(int row)
    {
        QStringList texts;
        for (int c = 0; c < in<QTableWidget>("JournalTable")->columnCount(); ++c)
            texts << in<QTableWidget>("JournalTable")->item(row, c)->text();
        return texts;
    }
};

int downloadedParameterRows()
{
    int rows = 0;
    for (const DownloadRow &row : DownloadTable)
        rows += row.reg != RegCommand && row.reg != RegAlarm ? 1 : 0; // the unlock answer, no alarm command
    return rows;
}

} // namespace

class JournalWindowTest : public QObject {
    Q_OBJECT

private:
    // Makes one kind of write. "undo" undoes a change made beforehand by prepare().
    static void prepare(Rig &rig, const QString &kind)
    {
        if (kind == u"undo"_s)
            rig.enter("Vp", u"120"_s);
        if (kind == u"command line"_s)
            rig.f.session().setWriteSource(u"命令行"_s);
    }
    static void act(Rig &rig, const QString &kind)
    {
        if (kind == u"entry field"_s)
            rig.enter("Vp", u"120"_s);
        else if (kind == u"speed field"_s)
            rig.enter("MaxVelLit", u"3000"_s);
        else if (kind == u"combo"_s)
            MainWindowFixture::userSelects(rig.f.control<QComboBox>("PolePairNum"), 3);
        else if (kind == u"dialog"_s || kind == u"command line"_s)
            rig.f.session().writeField({ModeField::Current, RegInternalTorque}, u"1.5"_s);
        else if (kind == u"download"_s)
            rig.download({{RegSpeedGain, 77}});
        else if (kind == u"undo"_s)
            rig.undoRow(0);
        else
            QFAIL(qPrintable(u"unknown kind "_s + kind));
        rig.drive.answer();
    }

private slots:
    // Each source: the rows it adds, and the row of its register with the value the
    // drive held before and the one it holds after, raw and as shown.
    void sources_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("words");
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("rows");

        QTest::newRow("entry field") << u"entry field"_s << u"输入框"_s << int(RegSpeedGain) << 1 << qint64(100)
                                     << qint64(120) << u"速度比例"_s << u"100 → 120"_s << 1;
        QTest::newRow("speed, one count over two words")
            << u"speed field"_s << u"输入框"_s << int(RegSpeedLimit) << 2 << qint64(100001)
            << qint64(RpmToCount(3000, 1000)) << u"速度限制"_s << u"1500 → 3000"_s << 1;
        QTest::newRow("combo sharing its word") << u"combo"_s << u"输入框"_s << int(RegMotorConfig) << 1
                                                << qint64(0x0102) << qint64(0x0104) << u"电机极对数"_s
                                                << u"2对极 → 4对极"_s << 1;
        QTest::newRow("mode dialog") << u"dialog"_s << u"配置对话框"_s << int(RegInternalTorque) << 1 << qint64(0)
                                     << qint64(150) << u"内部给定力矩电流"_s << u"0.00 → 1.50"_s << 1;
        QTest::newRow("command line") << u"command line"_s << u"命令行"_s << int(RegInternalTorque) << 1
                                      << qint64(0) << qint64(150) << u"内部给定力矩电流"_s << u"0.00 → 1.50"_s << 1;
        QTest::newRow("download, one row per acknowledged write")
            << u"download"_s << u"下载 params.esp"_s << int(RegSpeedGain) << 1 << qint64(100) << qint64(77)
            << u"速度比例"_s << u"100 → 77"_s << downloadedParameterRows();
        QTest::newRow("undo") << u"undo"_s << u"撤销"_s << int(RegSpeedGain) << 1 << qint64(120) << qint64(100)
                              << u"速度比例"_s << u"120 → 100"_s << 1;
    }
    void sources()
    {
        QFETCH(QString, kind);
        QFETCH(QString, source);
        QFETCH(int, reg);
        QFETCH(int, words);
        QFETCH(qint64, before);
        QFETCH(qint64, after);
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QFETCH(int, rows);

        Rig rig;
        prepare(rig, kind);
        const qsizetype earlier = rig.changes().size();
        act(rig, kind);
        QCOMPARE(rig.f.messages, QStringList());
        const QList<JournalChange> changes = rig.changes();
        QCOMPARE(changes.size() - earlier, rows);
        for (int i = 0; i < rows; ++i)
            QCOMPARE(changes[i].source, source);
        const auto it = std::find_if(changes.begin(), changes.end(),
                                     [&](const JournalChange &c) { return c.reg == reg; });
        QVERIFY(it != changes.end());
        const JournalChange &c = *it;
        QCOMPARE(c.words, words);
        QCOMPARE(c.beforeRaw, std::optional<qint64>(before));
        QCOMPARE(c.afterRaw, after);
        QCOMPARE(c.caption, caption);
        QCOMPARE(journalRowTexts(c)[2], shown);
        QVERIFY(!c.saved);
        QCOMPARE(c.drive.slave, 1);
        QCOMPARE(c.drive.driveType, quint16(0x0441));
        QCOMPARE(c.connection, rig.f.session().connectionId());

        // The table shows them newest first.
        rig.page().refreshJournal();
        QCOMPARE(rig.in<QTableWidget>("JournalTable")->rowCount(), changes.size());
        QCOMPARE(rig.tableRow(0), journalRowTexts(changes.front()));
    }

    // Undo puts back exactly the word (or the count) the drive held: not a value
    // converted through rpm and back, and not the other settings of a shared word as
    // the window had them.
    void undoRestoresTheOldWord_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("words");
        QTest::newRow("speed, 32-bit at K") << u"speed field"_s << int(RegSpeedLimit) << 2;
        QTest::newRow("pole pairs beside the hall arrangement") << u"combo"_s << int(RegMotorConfig) << 1;
        QTest::newRow("one polarity of three") << u"polarity"_s << int(RegSignalPolarity) << 1;
    }
    void undoRestoresTheOldWord()
    {
        QFETCH(QString, kind);
        QFETCH(int, reg);
        QFETCH(int, words);
        Rig rig;
        const ParameterImage held = rig.drive.regs;
        if (kind == u"polarity"_s) {
            QComboBox *combo = rig.f.control<QComboBox>("ComboBox5");
            MainWindowFixture::userSelects(combo, 1 - combo->currentIndex());
            rig.drive.answer();
        } else {
            act(rig, kind);
        }
        QVERIFY(rig.drive.regs.word(quint16(reg)) != held.word(quint16(reg))
                || rig.drive.regs.word(quint16(reg + words - 1)) != held.word(quint16(reg + words - 1)));
        const JournalChange change = rig.changes().front();
        QCOMPARE(change.reg, reg);

        const qsizetype sent = rig.drive.requests.size();
        rig.undoRow(0);
        QCOMPARE(rig.f.messages, QStringList());
        for (int w = 0; w < words; ++w)
            QCOMPARE(rig.drive.regs.word(quint16(reg + w)), held.word(quint16(reg + w)));
        // A read of the change's registers, then one write.
        const QList<QByteArray> undo = rig.drive.requests.mid(sent);
        QCOMPARE(undo.size(), 2);
        QCOMPARE(quint8(undo[0][1]), FnReadHolding);
        QCOMPARE(FakeDrive::at(undo[0], 2), quint16(reg));
        QCOMPARE(FakeDrive::at(undo[0], 4), quint16(words));
        QCOMPARE(quint8(undo[1][1]), words == 2 ? FnWriteMultiple : FnWriteSingle);
        QCOMPARE(FakeDrive::at(undo[1], 2), quint16(reg));

        const JournalChange undone = rig.changes().front();
        QCOMPARE(undone.source, u"撤销"_s);
        QCOMPARE(undone.beforeRaw, std::optional<qint64>(change.afterRaw));
        QCOMPARE(undone.afterRaw, *change.beforeRaw);
    }

    // A write before any read: the journal cannot know what the drive held. The
    // change has no value before, and its undo says so and sends nothing (writing
    // "back" a value never read would put 0 into a gain).
    void undoOfAChangeWithNoValueBefore()
    {
        Rig rig({}, false, Rig::Read::Never);
        rig.enter("Vp", u"120"_s);
        QCOMPARE(rig.drive.regs.word(RegSpeedGain), quint16(120));
        const QList<JournalChange> changes = rig.changes();
        QCOMPARE(changes.size(), 1);
        QVERIFY(!changes.front().beforeRaw);
        QCOMPARE(journalRowTexts(changes.front())[2], u"? → 120"_s);

        const qsizetype sent = rig.f.port->written.size();
        rig.undoRow(0);
        QCOMPARE(rig.f.messages, QStringList{u"该修改之前的值未知，未撤销"_s});
        QCOMPARE(rig.f.port->written.size(), sent);
        QCOMPARE(rig.drive.regs.word(RegSpeedGain), quint16(120));
    }

    // The drive no longer holds the change's value (another tool, a panel): nothing
    // is written, the user is told, and nothing is recorded.
    void undoRefusedAfterAChangeElsewhere_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("elsewhere"); // the register changed behind the tool's back
        QTest::newRow("word") << u"entry field"_s << int(RegSpeedGain);
        QTest::newRow("high word of a speed") << u"speed field"_s << int(RegSpeedLimit + 1);
    }
    void undoRefusedAfterAChangeElsewhere()
    {
        QFETCH(QString, kind);
        QFETCH(int, elsewhere);
        Rig rig;
        act(rig, kind);
        const quint16 other = quint16(rig.drive.regs.word(quint16(elsewhere)) + 7);
        rig.drive.regs.setWord(quint16(elsewhere), other);
        const qsizetype recorded = rig.changes().size();
        const qsizetype sent = rig.drive.requests.size();
        rig.undoRow(0);
        QCOMPARE(rig.f.messages, QStringList{Refused});
        QCOMPARE(rig.drive.requests.size(), sent + 1);
        QCOMPARE(quint8(rig.drive.requests.last()[1]), FnReadHolding);
        QCOMPARE(rig.drive.regs.word(quint16(elsewhere)), other);
        QCOMPARE(rig.changes().size(), recorded);
    }

    // After a download, undo of the connection: asked first; then every register the
    // download changed goes back, newest change first, and the EEPROM mark clears.
    void undoAllAfterDownload()
    {
        Rig rig;
        const ParameterImage held = rig.drive.regs;
        QHash<quint16, quint16> file;
        for (const DownloadRow &row : DownloadTable)
            if (row.reg != RegCommand && row.reg != RegAlarm)
                file[row.reg] = quint16(held.word(row.reg) + 1);
        rig.download(file);
        for (auto it = file.begin(); it != file.end(); ++it)
            QCOMPARE(rig.drive.regs.word(it.key()), it.value());
        QVERIFY(rig.f.session().eepromState().unsaved());

        QStringList asked;
        QList<int> answers{1, 0}; // cancelled, then confirmed
        rig.f.prompts.answer = [&](const QString &text, const QStringList &) {
            asked << text;
            return answers.takeFirst();
        };
        const qsizetype before = rig.drive.requests.size();
        rig.in<QPushButton>("JournalUndoAll")->click();
        rig.drive.answer();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(rig.drive.requests.size(), before); // cancelled: nothing sent

        rig.in<QPushButton>("JournalUndoAll")->click();
        rig.drive.answer();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(rig.f.messages, QStringList());
        for (const DownloadRow &row : DownloadTable)
            QCOMPARE(rig.drive.regs.word(row.reg), held.word(row.reg));
        // The download wrote each speed as two halves; undo writes each speed back
        // whole, one 16 of both words, and every other register with one 06.
        const QList<QByteArray> undo = rig.drive.requests.mid(before);
        const QList<quint16> speeds{RegAnalogFullSpeed, RegInternalSpeed, RegSpeedLimit, RegThresholdSpeed,
                                    RegPwmFullSpeed};
        QCOMPARE(undo.size(), file.size() - speeds.size());
        for (const QByteArray &frame : undo) {
            const quint16 reg = FakeDrive::at(frame, 2);
            const bool speed = speeds.contains(reg);
            QVERIFY2(!speeds.contains(quint16(reg - 1)), qPrintable(QString::number(reg, 16)));
            QCOMPARE(quint8(frame[1]), speed ? FnWriteMultiple : FnWriteSingle);
            if (speed)
                QCOMPARE(FakeDrive::at(frame, 4), quint16(2));
        }
        QCOMPARE(FakeDrive::at(undo.front(), 2), RegPwmFullSpeed); // the newest change first
        QVERIFY(!rig.f.session().eepromState().unsaved());
        QCOMPARE(rig.f.control<QLabel>("EepromState")->text(), QString());
        QCOMPARE(rig.changes().front().source, u"撤销"_s);
    }

    // "速度限制 2500 → 2017 → 3000", undone: one 16 of both words puts the count back;
    // the drive never holds 3000's high word beside the old low word.
    void undoAllWritesASpeedWhole()
    {
        Rig rig;
        const ParameterImage held = rig.drive.regs;
        rig.enter("MaxVelLit", u"2017"_s);
        rig.enter("MaxVelLit", u"3000"_s);
        rig.f.prompts.answer = [](const QString &, const QStringList &) { return 0; };
        const qsizetype before = rig.drive.requests.size();
        rig.in<QPushButton>("JournalUndoAll")->click();
        rig.drive.answer();
        QCOMPARE(rig.f.messages, QStringList());
        const QList<QByteArray> undo = rig.drive.requests.mid(before);
        QCOMPARE(undo.size(), 1);
        QCOMPARE(quint8(undo[0][1]), FnWriteMultiple);
        QCOMPARE(FakeDrive::at(undo[0], 2), RegSpeedLimit);
        QCOMPARE(FakeDrive::at(undo[0], 4), quint16(2));
        QCOMPARE(rig.drive.regs.count(RegSpeedLimit), held.count(RegSpeedLimit));
        QVERIFY(!rig.f.session().eepromState().unsaved());
    }

    // After a save the EEPROM holds the saved values, not those of the connection's
    // start: undo of the connection brings the values back and leaves the mark on.
    void undoAllAfterASaveKeepsTheMark()
    {
        Rig rig;
        rig.enter("Vp", u"120"_s);
        rig.f.session().sendCommand(DriveCommand::SaveEeprom);
        rig.drive.answer();
        QVERIFY(!rig.f.session().eepromState().unsaved());
        rig.f.prompts.answer = [](const QString &, const QStringList &) { return 0; };
        rig.in<QPushButton>("JournalUndoAll")->click();
        rig.drive.answer();
        QCOMPARE(rig.drive.regs.word(RegSpeedGain), quint16(100));
        QVERIFY(rig.f.session().eepromState().unsaved());
    }

    // A chain stopped by a timeout leaves the rest undone and the EEPROM mark on.
    void undoAllStopsAtTheFirstFailure()
    {
        Rig rig;
        rig.enter("Vp", u"120"_s);
        rig.enter("MaxVelLit", u"3000"_s);
        rig.f.prompts.answer = [](const QString &, const QStringList &) { return 0; };
        rig.drive.silent = true;
        const qsizetype sent = rig.f.port->written.size();
        rig.in<QPushButton>("JournalUndoAll")->click();
        QVERIFY(rig.f.watchdog->tick());
        QCOMPARE(rig.f.port->written.size(), sent + 1); // the first write, and no more
        QCOMPARE(rig.f.messages.size(), 1);
        QVERIFY(rig.f.session().eepromState().unsaved());
        QCOMPARE(rig.drive.regs.word(RegSpeedGain), quint16(120));
    }

    // Commands are events, not changes; a save marks every earlier change saved.
    void commandsAreEventsAndASaveKeepsEarlierChanges()
    {
        Rig rig;
        rig.enter("Vp", u"120"_s);
        rig.f.session().sendCommand(DriveCommand::SoftwareEnable);
        rig.drive.answer();
        rig.f.session().sendCommand(DriveCommand::SaveEeprom);
        rig.drive.answer();
        rig.enter("Vp", u"121"_s);

        const QList<JournalChange> changes = rig.changes();
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes[0].afterRaw, 121);
        QVERIFY(!changes[0].saved);
        QCOMPARE(changes[1].afterRaw, 120);
        QVERIFY(changes[1].saved);
        JournalQuery query;
        query.connection = rig.f.session().connectionId();
        QStringList events;
        for (const JournalEvent &e : rig.journal.events(query))
            events << e.name;
        QCOMPARE(events, (QStringList{u"保存EEPROM"_s, u"软件使能"_s}));
        rig.page().refreshJournal();
        QCOMPARE(rig.tableRow(0)[4], u"否"_s);
        QCOMPARE(rig.tableRow(1)[4], u"是"_s);
    }

    // "仅本次连接": a new connection starts an empty table; off, the drive's history.
    void thisConnectionOnly()
    {
        Rig rig;
        rig.enter("Vp", u"120"_s);
        rig.f.prompts.answer = [](const QString &, const QStringList &) { return 1; }; // close without saving
        QPushButton *portButton = rig.f.control<QPushButton>("Button13");
        portButton->click(); // closes
        portButton->click(); // opens again: a new connection
        rig.f.control<QPushButton>("Button12")->click();
        rig.drive.answered = int(rig.f.port->written.size()) - 1;
        rig.drive.answer();
        rig.enter("Vp", u"130"_s);
        ToolsPage &page = rig.page();
        QVERIFY(controlOf<QCheckBox>(page, "JournalThisSession")->isChecked());
        QCOMPARE(controlOf<QTableWidget>(page, "JournalTable")->rowCount(), 1);
        QCOMPARE(page.journalShown().front().afterRaw, 130);
        controlOf<QCheckBox>(page, "JournalThisSession")->setChecked(false);
        QCOMPARE(controlOf<QTableWidget>(page, "JournalTable")->rowCount(), 2);
        QCOMPARE(page.journalShown().back().afterRaw, 120);
        QCOMPARE(page.journalShown().back().beforeRaw, std::optional<qint64>(100));
        QCOMPARE(page.journalShown().front().beforeRaw, std::optional<qint64>(120));
    }

    // The export is what the table shows: UTF-8 with a byte-order mark, CRLF.
    void exportWritesTheTable()
    {
        Rig rig;
        rig.enter("Vp", u"120"_s);
        rig.enter("MaxVelLit", u"3000"_s);
        const QString path = rig.dir.filePath(u"journal.csv"_s);
        rig.f.prompts.chooseSave = [&] { return path; };
        rig.in<QPushButton>("JournalExport")->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith("\r\n"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], journalHeader().join(QLatin1Char(',')));
        QCOMPARE(lines[1], rig.tableRow(0).join(QLatin1Char(',')));
        QCOMPARE(lines[2], rig.tableRow(1).join(QLatin1Char(',')));
        QVERIFY(lines[1].contains(u"1500 → 3000"_s));
    }

    // The commissioning report lists this connection's changes.
    void reportListsTheConnectionsChanges()
    {
        Rig rig;
        rig.enter("Vp", u"120"_s);
        ReportInputs in;
        in.image = rig.f.image();
        in.journalChanges = rig.changes();
        const QString html = reportHtml(in);
        QVERIFY(html.contains(u"本次连接的参数修改"_s));
        QVERIFY(html.contains(u"<td>速度比例</td><td>100 → 120</td><td>输入框</td>"_s));
        in.journalChanges.reset();
        QVERIFY(reportHtml(in).contains(u"修改记录未开启"_s));
    }

    // A change is shown in the window's language, whatever language it was recorded
    // in: the journal keeps what names the parameter and shows it anew. A row of an
    // older version's database, which has no such name, shows as it was stored.
    void captionsInTheWindowsLanguage()
    {
        Rig rig;
        act(rig, u"combo"_s); // pole pairs 2 → 4, a combo's items
        rig.enter("Vp", u"120"_s);
        rig.f.session().flushJournal();
        QCOMPARE(rig.changes().size(), 2);
        QCOMPARE(rig.changes()[1].caption, u"电机极对数"_s); // stored as recorded
        applyLanguage(Language::English);
        const QStringList poles = rig.tableRow(1);
        const QStringList gain = rig.tableRow(0);
        applyLanguage(Language::Chinese);
        QCOMPARE(poles.mid(1, 2), (QStringList{u"Pole pairs"_s, u"2 pairs → 4 pairs"_s}));
        QCOMPARE(gain.mid(1, 2), (QStringList{u"Speed P gain"_s, u"100 → 120"_s}));
        QCOMPARE(rig.tableRow(1).mid(1, 2), (QStringList{u"电机极对数"_s, u"2对极 → 4对极"_s}));

        JournalChange older = rig.changes()[1];
        older.captionSource.clear();
        older.caption = u"Pole pairs"_s;
        older.beforeShown = u"2 pairs"_s;
        older.afterShown = u"4 pairs"_s;
        QCOMPARE(journalRowTexts(older).mid(1, 2), (QStringList{u"Pole pairs"_s, u"2 pairs → 4 pairs"_s}));
    }

    // Before the first read the line above the table names the terminal number's
    // address, not 0, and says the type is not known yet.
    void journalLineBeforeTheFirstRead()
    {
        // As the program starts: the journal attached, then the port opened.
        QTemporaryDir dir;
        Journal journal;
        QVERIFY(journal.open(dir.filePath(u"journal.sqlite"_s)));
        MainWindowFixture f(false);
        f.session().setJournal(&journal);
        f.control<QLineEdit>("Edit1")->setText(u"3"_s);
        f.control<QPushButton>("Button13")->click();
        auto *state = controlOf<QLabel>(*f.form->findChild<ToolsPage *>(), "JournalState");
        QVERIFY2(state->text().contains(u"站号 3，类型与版本尚未读取"_s), qPrintable(state->text()));
        FakeDrive drive{f.port};
        f.control<QPushButton>("Button12")->click();
        drive.answer();
        QVERIFY2(state->text().contains(u"站号 3，类型 0441"_s), qPrintable(state->text()));
    }

    // A download's rows are written together once its last reply is in: nothing is
    // written between an echo and the next request, even with the event loop run
    // after every reply.
    void downloadIsWrittenAfterItsLastReply()
    {
        Rig rig;
        ParameterImage file = rig.f.image();
        file.setWord(RegSpeedGain, 77);
        const QString path = rig.dir.filePath(u"params.esp"_s);
        QCOMPARE(writeParameterFile(file, path), QString());
        QVERIFY(rig.f.session().loadParameterFile(path));
        QSignalSpy written(&rig.journal, &Journal::changed);
        rig.f.session().startDownload();
        int replies = 0;
        while (rig.drive.answered < rig.f.port->written.size()) {
            rig.drive.answerOne(); // one reply, which sends the next request of the chain
            ++replies;
            QTest::qWait(60); // the event loop between replies: whatever is due runs
            if (rig.drive.answered < rig.f.port->written.size())
                QCOMPARE(written.size(), 0);
        }
        QVERIFY(replies > 30);
        QTRY_COMPARE(written.size(), 1);
        QCOMPARE(rig.journal.waiting(), 0);
        QCOMPARE(rig.changes().size(), downloadedParameterRows());
    }

    // Another program holds the database (a lock of its own, as an open transaction of
    // the sqlite3 shell): an entry is neither held up for long nor lost. Its record
    // waits in memory, is shown, and is written once the lock is gone; the mark
    // "未保存" says so meanwhile.
    void heldDatabaseWaitsAndWritesLater()
    {
        Rig rig;
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"holder"_s);
        other.setDatabaseName(rig.dir.filePath(u"share/espconfig/journal.sqlite"_s));
        QVERIFY(other.open());
        QVERIFY(QSqlQuery(other).exec(u"BEGIN EXCLUSIVE"_s));

        QElapsedTimer entered;
        entered.start();
        rig.enter("Vp", u"120"_s);
        QVERIFY2(entered.elapsed() < 2000, qPrintable(QString::number(entered.elapsed())));
        QCOMPARE(rig.drive.regs.word(RegSpeedGain), quint16(120));
        QVERIFY(rig.journal.isOpen());
        QVERIFY(rig.journal.busy());
        QCOMPARE(rig.journal.waiting(), 1);
        const QString waiting = u"修改记录暂未写入"_s;
        QVERIFY2(rig.in<QLabel>("JournalState")->text().startsWith(waiting), qPrintable(rig.in<QLabel>("JournalState")->text()));
        QVERIFY(rig.f.control<QLabel>("EepromState")->toolTip().contains(waiting));
        QCOMPARE(rig.in<QTableWidget>("JournalTable")->rowCount(), 1); // shown from memory
        QCOMPARE(rig.changes().front().afterRaw, 120);

        QVERIFY(QSqlQuery(other).exec(u"ROLLBACK"_s));
        other.close();
        QTRY_COMPARE_WITH_TIMEOUT(rig.journal.waiting(), 0, 5000);
        QVERIFY(!rig.journal.busy());
        QVERIFY(!rig.f.control<QLabel>("EepromState")->toolTip().contains(waiting));
        QVERIFY(rig.in<QLabel>("JournalState")->text().contains(u"站号 1"_s));
        rig.enter("Vp", u"121"_s);
        rig.f.session().flushJournal();
        QCOMPARE(rig.changes().size(), 2);
        QCOMPARE(rig.changes()[1].id, 1); // written to the database, in order
        QCOMPARE(rig.changes()[0].id, 2);
    }

    // A journal that cannot be opened or stops taking records: the program goes on
    // as without it, and the page says the journal is off and why.
    void journalOff_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder is a file") << u"file"_s;
        QTest::newRow("read-only folder") << u"read-only"_s;
        QTest::newRow("database stops taking records") << u"write"_s;
    }
    void journalOff()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(u"espconfig/journal.sqlite"_s);
        if (kind == u"file"_s) {
            QFile file(dir.filePath(u"espconfig"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == u"read-only"_s) {
            QVERIFY(QDir(dir.path()).mkdir(u"espconfig"_s));
            const auto readAndEnter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
            QVERIFY(QFile::setPermissions(dir.path(), readAndEnter | QFile::WriteOwner));
            QVERIFY(QFile::setPermissions(dir.filePath(u"espconfig"_s), readAndEnter));
        }
        Rig rig(path, kind == u"read-only"_s);
        if (kind == u"write"_s) {
            QVERIFY(rig.journal.isOpen());
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec(u"DROP TABLE changes"_s));
            other.close();
        }
        QSqlDatabase::removeDatabase(u"other"_s);

        rig.enter("Vp", u"120"_s);
        QCOMPARE(rig.drive.regs.word(RegSpeedGain), quint16(120));
        QCOMPARE(rig.f.messages, QStringList());
        QVERIFY(rig.f.session().eepromState().unsaved());
        QCoreApplication::processEvents(); // the acknowledgement's record
        QVERIFY(!rig.journal.isOpen());
        ToolsPage &page = rig.page();
        QCOMPARE(controlOf<QLabel>(page, "JournalState")->text(), u"修改记录已关闭：%1"_s.arg(rig.journal.failure()));
        QVERIFY(!rig.journal.failure().isEmpty());
        QCOMPARE(controlOf<QTableWidget>(page, "JournalTable")->rowCount(), 0);
        QVERIFY(!controlOf<QPushButton>(page, "JournalUndo")->isEnabled());
        QVERIFY(!controlOf<QPushButton>(page, "JournalUndoAll")->isEnabled());
        QVERIFY(!controlOf<QPushButton>(page, "JournalExport")->isEnabled());
        QFile::setPermissions(dir.filePath(u"espconfig"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_MAIN(JournalWindowTest)
#include "tst_journalwindow.moc"
