// What espconfig-cli says, held against what its man page says: every command's JSON
// record has the keys of the man page's example whatever the outcome, the names set
// takes are the man page's list, and the messages speak the language of the locale.
#include "CliProcess.h"

#include "commands/ParameterFile.h"
#include "params/ParameterImage.h"

#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>

using namespace Qt::StringLiterals;
using namespace cliprocess;

namespace {

// An unreadable page gives an empty string, which fails the tests later because no example or
// heading is found in it. The path comes from the source tree at build time, so an installed page
// plays no part.
QString manPage()
{
    QFile file(QStringLiteral(ESP_SOURCE_DIR "/packaging/espconfig-cli.1"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The text as it reads: roff's escapes of a hyphen and a backslash undone.
QString unescaped(QString text) { return text.replace(u"\\-"_s, u"-"_s).replace(u"\\e"_s, u"\\"_s); }

// The man page's example record of each command.
QMap<QString, QJsonObject> documentedRecords()
{
    QMap<QString, QJsonObject> records;
    // Matches a line such as ".I read:" followed by a block from .EX to .EE. Multiline lets ^ and
    // $ work at each line, the dot option lets the body span lines, and the lazy .*? ends it at
    // the nearest .EE, not the page's last.
    const QRegularExpression example(u"^\\.I (\\S+):\\n\\.EX\\n(.*?)\\n\\.EE$"_s,
                                     QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    for (auto it = example.globalMatch(manPage()); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The roff escapes must go before parsing, as \- is not a valid JSON escape. Text that
        // fails to parse becomes an empty object.
        const QJsonDocument document = QJsonDocument::fromJson(unescaped(match.captured(2)).toUtf8());
        records.insert(unescaped(match.captured(1)), document.object());
    }
    return records;
}

// The commands --help lists.
QStringList commands()
{
    // Collecting starts after the line ending in "Commands:" and stops at the first line not
    // indented by two spaces, a blank one included. The first word of each line between is the
    // name.
    QStringList names;
    bool listing = false;
    for (const QString &line : cli({}, {u"--help"_s}).out.split(u'\n')) {
        if (line.endsWith(u"Commands:"_s))
            listing = true;
        else if (listing && line.startsWith(u"  "_s))
            names << line.trimmed().section(u' ', 0, 0);
        else if (listing)
            break;
    }
    return names;
}

} // namespace

// The man page's source is the reference: documentedRecords() gives the expected JSON keys, and
// commands() the names to look for in it. Both pick their data out of formatted text, so a change
// to the layout of the page or of --help can fail these tests too. initTestCase() saves the
// parameter file that the rows with FILE use.
class CliRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void recordsHaveTheDocumentedKeys_data();
    void recordsHaveTheDocumentedKeys();
    void everyCommandIsDocumented();
    void setListIsTheManPages();
    void messagesFollowTheLanguage_data();
    void messagesFollowTheLanguage();
    void manPageReadsWhole();

private:
    QTemporaryDir dir_;
    QString file_; // a parameter file of the simulated drive
};

void CliRecordsTest::initTestCase()
{
    // Runs once before the other tests, and a failure here keeps them from running. The file
    // outlives this function because dir_ belongs to the test object.
    file_ = dir_.filePath(u"drive.esp"_s);
    SimProcess sim({});
    QVERIFY(!sim.path().isEmpty());
    QCOMPARE(cli(sim.path(), {u"read"_s, u"-o"_s, file_}).status, 0);
}

void CliRecordsTest::recordsHaveTheDocumentedKeys_data()
{
    QTest::addColumn<QStringList>("arguments"); // FILE: the drive's file, OUT: a new file
    QTest::addColumn<QString>("port");          // sim, or none: a port that cannot be opened
    QTest::addColumn<int>("status");
    const QString sim = u"sim"_s;
    const QString none = u"none"_s;
    const QStringList download = {u"download"_s, u"FILE"_s, u"--verify"_s, u"--save-eeprom"_s};
    const QStringList monitor = {u"monitor"_s, u"--seconds"_s, u"0.3"_s, u"--csv"_s, u"OUT"_s};
    QTest::newRow("ports") << QStringList{u"ports"_s} << QString() << 0;
    // --to 2 ends the search at the second simulated address, so the waits lengthened by the scale
    // of 10 are not spent on empty ones.
    QTest::newRow("scan") << QStringList{u"scan"_s, u"--to"_s, u"2"_s, u"--timeout-scale"_s, u"10"_s} << sim << 0;
    QTest::newRow("scan, no port") << QStringList{u"scan"_s} << none << 3;
    QTest::newRow("read") << QStringList{u"read"_s, u"-o"_s, u"OUT"_s} << sim << 0;
    QTest::newRow("read, no port") << QStringList{u"read"_s} << none << 3;
    QTest::newRow("get") << QStringList{u"get"_s, u"Vp"_s, u"第1段速"_s} << sim << 0;
    // A wrong name is refused with 2 although the drive is there, and the record is still
    // expected.
    QTest::newRow("get, no such name") << QStringList{u"get"_s, u"Speed"_s} << sim << 2;
    QTest::newRow("download") << download << sim << 0;
    QTest::newRow("download, dry run") << QStringList{u"download"_s, u"FILE"_s, u"--dry-run"_s} << sim << 0;
    QTest::newRow("download, no file") << QStringList{u"download"_s, u"missing.esp"_s} << sim << 2;
    QTest::newRow("download, no port") << download << none << 3;
    QTest::newRow("compare") << QStringList{u"compare"_s, u"FILE"_s, u"--csv"_s, u"OUT"_s} << sim << 0;
    QTest::newRow("compare, no port") << QStringList{u"compare"_s, u"FILE"_s} << none << 3;
    QTest::newRow("monitor") << monitor << sim << 0;
    QTest::newRow("monitor, no port") << monitor << none << 3;
    for (const char *command : {"save-eeprom", "enable", "disable", "clear-alarms"}) {
        QTest::newRow(command) << QStringList{QLatin1String(command)} << sim << 0;
        QTest::addRow("%s, no port", command) << QStringList{QLatin1String(command)} << none << 3;
    }
    const QStringList freq = {u"freq"_s, u"--from"_s, u"4"_s, u"--to"_s, u"8"_s, u"--points"_s, u"3"_s, u"--csv"_s, u"OUT"_s};
    QTest::newRow("freq") << freq << sim << 0;
    QTest::newRow("freq, beyond the speed limit") << QStringList{u"freq"_s, u"--mean"_s, u"2990"_s} << sim << 2;
    QTest::newRow("freq, no port") << freq << none << 3;
    QTest::newRow("set") << QStringList{u"set"_s, u"Vp=800"_s} << sim << 0;
    QTest::newRow("set, bad value") << QStringList{u"set"_s, u"Vp=x"_s} << sim << 2;
    QTest::newRow("journal") << QStringList{u"journal"_s, u"--all"_s} << QString() << 0;
    QTest::newRow("tune") << QStringList{u"tune"_s, u"--rise"_s, u"100"_s} << sim << 0;
    QTest::newRow("tune, no port") << QStringList{u"tune"_s, u"--rise"_s, u"100"_s} << none << 3;
}

// Each record has exactly the keys of the man page's example for its command, null or
// of the example's type, whatever the outcome; with a list, one for every drive.
void CliRecordsTest::recordsHaveTheDocumentedKeys()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, port);
    QFETCH(int, status);
    const QMap<QString, QJsonObject> documented = documentedRecords();
    const QJsonObject example = documented.value(arguments.front());
    QVERIFY2(!example.isEmpty(), qPrintable(arguments.front()));

    // A new simulator for each row, so a value written by set or download does not carry over to
    // the next.
    SimProcess sim({u"--slave"_s, u"1,2"_s});
    QVERIFY(!sim.path().isEmpty());
    QTemporaryDir dir;
    // Replaces the marker anywhere inside an argument, so new rows must not use FILE or OUT in
    // capitals for something else.
    arguments.replaceInStrings(u"FILE"_s, file_);
    arguments.replaceInStrings(u"OUT"_s, dir.filePath(u"out"_s));
    // scan, ports and journal write one record per run. The others get --slave 1,2 and must write
    // two, also when the port cannot be opened.
    const bool perDrive = arguments.front() != u"scan"_s && arguments.front() != u"ports"_s
        && arguments.front() != u"journal"_s;
    if (perDrive)
        arguments << u"--slave"_s << u"1,2"_s;
    // no-port is a path in a directory just made, where nothing exists, so opening it fails.
    const QString path = port == u"sim"_s ? sim.path() : port == u"none"_s ? dir.filePath(u"no-port"_s) : QString();
    const Run run = cli(path, arguments + QStringList{u"--json"_s});
    QCOMPARE(run.status, status);

    const QList<QJsonObject> records = jsonLines(run.out);
    QCOMPARE(records.size(), perDrive ? 2 : 1);
    for (const QJsonObject &record : records) {
        // keys() is sorted, so the order of writing is free while a missing or extra key fails.
        QCOMPARE(record.keys(), example.keys());
        for (const QString &key : record.keys()) {
            const QJsonValue value = record.value(key);
            const QJsonValue shown = example.value(key);
            // Null in the record or in the example says nothing about the type, so such a key is
            // checked by name alone.
            if (!value.isNull() && !shown.isNull())
                QVERIFY2(value.type() == shown.type(), qPrintable(key));
        }
        QCOMPARE(record[u"command"_s].toString(), arguments.front());
        QVERIFY(QDateTime::fromString(record[u"time"_s].toString(), Qt::ISODateWithMs).isValid());
        if (port == u"sim"_s && status == 0 && perDrive && arguments.front() != u"save-eeprom"_s
            && arguments.front() != u"enable"_s && arguments.front() != u"disable"_s
            && arguments.front() != u"clear-alarms"_s)
            QCOMPARE(record[u"driveType"_s].toString(), u"0x0441"_s); // every command that reads the drive
    }
}

void CliRecordsTest::everyCommandIsDocumented()
{
    const QStringList names = commands();
    // Guards the loop: if commands() found nothing in the help text, the loop would pass without
    // checking a single name.
    QVERIFY(names.size() > 10);
    const QStringList documented = documentedRecords().keys();
    const QString page = unescaped(manPage());
    // The text between the COMMANDS heading and the next .SH. With no such heading it is empty,
    // and the first name fails below.
    const QString section = page.section(u"\n.SH COMMANDS\n"_s, 1).section(u"\n.SH "_s, 0, 0);
    for (const QString &name : names) {
        QVERIFY2(documented.contains(name), qPrintable(name));
        // The name must stand in a .B or .BR line, either first or after a character that is not
        // part of a word, so set is not found inside reset.
        QVERIFY2(section.contains(QRegularExpression(u"\\n\\.BR? (.*\\W)?"_s + name + u"\\b"_s)), qPrintable(name));
    }
}

// set --list and the man page's list are the same names, captions, units and values.
void CliRecordsTest::setListIsTheManPages()
{
    // English is asked for because the entries compared below are the page's English ones.
    const Run run = cli({}, {u"set"_s, u"--list"_s, u"--lang"_s, u"en"_s});
    QCOMPARE(run.status, 0);
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 16);
    const QString page = unescaped(manPage());
    for (const QString &line : lines) {
        const QStringList fields = line.split(u'\t');
        QCOMPARE(fields.size(), 4);
        // The tab-separated fields are name, caption, unit and values. With a unit the entry reads
        // "caption, unit: values"; an empty unit drops the comma and gives "caption: values".
        const QString caption = fields[2].isEmpty() ? fields[1] : fields[1] + u", "_s + fields[2];
        // The three markers are filled in one call, so a % sign inside a caption is not taken for
        // a marker.
        const QString entry = u".TP\n.B %1\n%2: %3\n"_s.arg(fields[0], caption, fields[3]);
        QVERIFY2(page.contains(entry), qPrintable(entry));
    }
}

void CliRecordsTest::messagesFollowTheLanguage_data()
{
    QTest::addColumn<QStringList>("locale");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("english");
    // In the rows with several settings the weaker ones point to the other language, so a wrong
    // precedence changes the result.
    QTest::newRow("LANG English") << QStringList{u"LANG=en_US.UTF-8"_s} << QStringList{} << true;
    QTest::newRow("LANG Chinese") << QStringList{u"LANG=zh_CN.UTF-8"_s} << QStringList{} << false;
    QTest::newRow("no locale at all") << QStringList{} << QStringList{} << true;
    QTest::newRow("LC_MESSAGES before LANG")
        << QStringList{u"LANG=zh_CN.UTF-8"_s, u"LC_MESSAGES=C.UTF-8"_s} << QStringList{} << true;
    QTest::newRow("LC_ALL before both")
        << QStringList{u"LANG=en_US.UTF-8"_s, u"LC_MESSAGES=en_US.UTF-8"_s, u"LC_ALL=zh_TW.UTF-8"_s} << QStringList{} << false;
    QTest::newRow("--lang zh before the locale") << QStringList{u"LANG=en_US.UTF-8"_s} << QStringList{u"--lang"_s, u"zh"_s} << false;
    QTest::newRow("--lang=en before the locale") << QStringList{u"LANG=zh_CN.UTF-8"_s} << QStringList{u"--lang=en"_s} << true;
}

// The window's texts in the locale's language, its own and the session's alike, and
// the same statuses in both.
void CliRecordsTest::messagesFollowTheLanguage()
{
    QFETCH(QStringList, locale);
    QFETCH(QStringList, arguments);
    QFETCH(bool, english);
    SimProcess sim({u"--fault"_s, u"noreply"_s});
    QVERIFY(!sim.path().isEmpty());
    // No retries and a fifth of the usual wait keep the run against the mute drive short.
    const Run silent = cli(sim.path(), QStringList{u"read"_s, u"--retries"_s, u"0"_s, u"--timeout-scale"_s, u"0.2"_s} + arguments,
                           environment(locale));
    QCOMPARE(silent.status, 4);
    const QString timeout = english ? u"slave 1: Communication timeout"_s : u"站号 1: 通信超时"_s;
    QVERIFY2(silent.err.contains(timeout), qPrintable(silent.err));
    // Checked both ways: the Chinese text must also be absent from an English run.
    QCOMPARE(silent.err.contains(u"通信超时"_s), !english);

    // The --lang arguments come after the bad rate and must still choose the language of the
    // refusal.
    const Run usage = cli({}, QStringList{u"read"_s, u"--port"_s, u"SIM"_s, u"--baud"_s, u"9601"_s} + arguments,
                          environment(locale));
    QCOMPARE(usage.status, 2);
    QVERIFY2(usage.err.contains(english ? u"is not one of"_s : u"不是"_s), qPrintable(usage.err));

    QTemporaryDir dir;
    // Status 2, not 4, from a drive that does not answer: the missing file has to be reported
    // ahead of any timeout.
    const Run file = cli(sim.path(), QStringList{u"download"_s, dir.filePath(u"none.esp"_s)} + arguments, environment(locale));
    QCOMPARE(file.status, 2);
    QVERIFY2(file.err.contains(english ? u"the file does not exist"_s : u"文件不存在"_s), qPrintable(file.err));
}

// The man page as man shows it: each command's heading on one line.
void CliRecordsTest::manPageReadsWhole()
{
    const QString groff = QStandardPaths::findExecutable(u"groff"_s);
    if (groff.isEmpty())
        QSKIP("groff is not installed");
    QProcess render;
    // -k converts the page's encoding, and -P-cbu turns off colour escapes and the overstriking of
    // bold and underlined text, which would put control characters inside the headings.
    render.start(groff, {u"-k"_s, u"-man"_s, u"-Tutf8"_s, u"-P-cbu"_s, QStringLiteral(ESP_SOURCE_DIR "/packaging/espconfig-cli.1")},
                 QIODevice::ReadOnly);
    QVERIFY(render.waitForFinished(30000));
    QString text = QString::fromUtf8(render.readAllStandardOutput());
    // The UTF-8 output uses typographic hyphens and minus signs; folding them to ASCII lets the
    // headings below match.
    text.replace(QChar(0x2010), u'-').replace(QChar(0x2212), u'-');
    // A heading that wrapped would have a line break inside it and not be found.
    for (const QString &heading : {u"scan [--from A] [--to B]"_s, u"read [-o FILE.esp]"_s,
                                   u"download FILE.esp [--verify] [--save-eeprom] [--dry-run]"_s,
                                   u"compare FILE.esp [--all] [--csv OUT]"_s, u"monitor --seconds S [--period MS] --csv OUT"_s,
                                   u"espconfig-cli --version"_s})
        QVERIFY2(text.contains(heading), qPrintable(heading));
}

QTEST_GUILESS_MAIN(CliRecordsTest)
#include "tst_clirecords.moc"
