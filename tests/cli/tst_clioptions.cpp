// The command line as parsed: slave lists, the window's rates, and what each command
// refuses before anything is opened.
#include "cli/CliOptions.h"
#include "cli/ExitStatus.h"

#include <QCoreApplication>
#include <QtTest>

// Runs the option parser and the status mapping in-process, with no program started and no port
// opened. Tables of text go through parseSlaveList and parseCommandLine, which return what they
// read or throw UsageError; another table checks the number statusOf gives for each kind of
// notice. Qt Test calls a function ending in _data first and runs its partner once per row, so a
// new case is usually one more row.
Q_DECLARE_METATYPE(Notice::Kind)

using namespace Qt::StringLiterals;

class CliOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void slaveList_data();
    void slaveList();
    void refused_data();
    void refused();
    void accepted();
    void messageStatus_data();
    void messageStatus();
};

void CliOptionsTest::slaveList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("slaves"); // empty: refused
    QTest::newRow("one") << u"7"_s << QList<int>{7};
    QTest::newRow("list and range") << u"1,3,5-8"_s << QList<int>{1, 3, 5, 6, 7, 8};
    // Taken left to right, an address already in the list is dropped: 9, 2, then the second 2
    // goes, and 1-3 adds just 1 and 3.
    QTest::newRow("order kept, repeats once") << u"9,2,2,1-3"_s << QList<int>{9, 2, 1, 3};
    QTest::newRow("the last address") << u"246-247"_s << QList<int>{246, 247};
    // 0 and 248 lie just outside the two ends, since 1 and 247 are both taken above.
    QTest::newRow("broadcast") << u"0"_s << QList<int>{};
    QTest::newRow("reserved") << u"248"_s << QList<int>{};
    QTest::newRow("range backwards") << u"5-3"_s << QList<int>{};
    QTest::newRow("open range") << u"4-"_s << QList<int>{};
    QTest::newRow("empty item") << u"1,,2"_s << QList<int>{};
    QTest::newRow("not a number") << u"a"_s << QList<int>{};
}

void CliOptionsTest::slaveList()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, slaves);
    // An empty expectation stands for refusal, so no row can expect an empty list as a result. The
    // return keeps the call below from throwing outside the macro that catches UsageError.
    if (slaves.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(UsageError, parseSlaveList(text));
        return;
    }
    QCOMPARE(parseSlaveList(text), slaves);
}

void CliOptionsTest::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no command") << QStringList{u"--port"_s, u"SIM"_s};
    QTest::newRow("unknown command") << QStringList{u"flash"_s, u"--port"_s, u"SIM"_s};
    QTest::newRow("no port") << QStringList{u"read"_s};
    // 9601 is next to a real rate: the check is membership of a list, not a range. accepted()
    // takes 56000 and 19200 from the same list.
    QTest::newRow("rate not in the window's list") << QStringList{u"read"_s, u"--port"_s, u"SIM"_s, u"--baud"_s, u"9601"_s};
    QTest::newRow("value missing") << QStringList{u"read"_s, u"--port"_s};
    QTest::newRow("another command's option") << QStringList{u"read"_s, u"--port"_s, u"SIM"_s, u"--verify"_s};
    QTest::newRow("download without a file") << QStringList{u"download"_s, u"--port"_s, u"SIM"_s};
    QTest::newRow("compare with two files") << QStringList{u"compare"_s, u"a.esp"_s, u"b.esp"_s, u"--port"_s, u"SIM"_s};
    QTest::newRow("set without a value") << QStringList{u"set"_s, u"Vp"_s, u"--port"_s, u"SIM"_s};
    QTest::newRow("scan range backwards") << QStringList{u"scan"_s, u"--port"_s, u"SIM"_s, u"--from"_s, u"9"_s, u"--to"_s, u"3"_s};
    // --seconds is given so that the missing --csv is the one thing left to refuse.
    QTest::newRow("monitor without a file") << QStringList{u"monitor"_s, u"--port"_s, u"SIM"_s, u"--seconds"_s, u"2"_s};
    QTest::newRow("timeout scale zero") << QStringList{u"read"_s, u"--port"_s, u"SIM"_s, u"--timeout-scale"_s, u"0"_s};
    // Values a script may pass by mistake: each would be read some way of its own.
    const QStringList monitor = {u"monitor"_s, u"--port"_s, u"SIM"_s, u"--csv"_s, u"m.csv"_s};
    QTest::newRow("timeout scale nan") << QStringList{u"read"_s, u"--port"_s, u"SIM"_s, u"--timeout-scale"_s, u"nan"_s};
    QTest::newRow("timeout scale inf") << QStringList{u"read"_s, u"--port"_s, u"SIM"_s, u"--timeout-scale"_s, u"inf"_s};
    QTest::newRow("seconds nan") << monitor + QStringList{u"--seconds"_s, u"nan"_s};
    // 2147484 s is 2147484000 ms, more than the 2147483647 a 32-bit int holds. One second less is
    // 2147483000 ms, which fits and is taken in accepted().
    QTest::newRow("seconds beyond a timer") << monitor + QStringList{u"--seconds"_s, u"2147484"_s};
    QTest::newRow("seconds as an exponent") << monitor + QStringList{u"--seconds"_s, u"1e3"_s};
    QTest::newRow("period below the window's") << monitor + QStringList{u"--seconds"_s, u"1"_s, u"--period"_s, u"5"_s};
    QTest::newRow("period above the window's") << monitor + QStringList{u"--seconds"_s, u"1"_s, u"--period"_s, u"1001"_s};
    // Read leniently, this and the next row would both come out as 9600, a rate in the list.
    QTest::newRow("rate with a sign") << QStringList{u"read"_s, u"--port"_s, u"SIM"_s, u"--baud"_s, u"+9600"_s};
    QTest::newRow("rate with a space") << QStringList{u"read"_s, u"--port"_s, u"SIM"_s, u"--baud"_s, u" 9600"_s};
    QTest::newRow("slave with a space") << QStringList{u"read"_s, u"--port"_s, u"SIM"_s, u"--slave"_s, u" 1"_s};
    // Taking --json as the port's name would also lose the flag without a word.
    QTest::newRow("an option for a port") << QStringList{u"read"_s, u"--port"_s, u"--json"_s};
    QTest::newRow("an empty value") << QStringList{u"read"_s, u"--port="_s};
    QTest::newRow("a flag with a value") << QStringList{u"read"_s, u"--port"_s, u"SIM"_s, u"--json=yes"_s};
    QTest::newRow("language not known") << QStringList{u"read"_s, u"--port"_s, u"SIM"_s, u"--lang"_s, u"fr"_s};
    QTest::newRow("retries beyond") << QStringList{u"read"_s, u"--port"_s, u"SIM"_s, u"--retries"_s, u"1001"_s};
    QTest::newRow("a dry run that verifies")
        << QStringList{u"download"_s, u"a.esp"_s, u"--port"_s, u"SIM"_s, u"--dry-run"_s, u"--verify"_s};
    // Without the pair this is a line accepted() takes, so the pair alone causes the refusal.
    QTest::newRow("set --list with pairs") << QStringList{u"set"_s, u"--list"_s, u"Vp=1"_s};
}

void CliOptionsTest::refused()
{
    QFETCH(QStringList, arguments);
    // Just the exception's type is checked, not its text. A new row should therefore hold a single
    // fault, or it may pass for a reason other than the one in its name.
    QVERIFY_THROWS_EXCEPTION(UsageError, parseCommandLine(arguments));
}

void CliOptionsTest::accepted()
{
    // --verify stands before --port, so it must be read as a flag that takes no value.
    const CliOptions options = parseCommandLine({u"download"_s, u"a.esp"_s, u"--verify"_s, u"--port"_s, u"/dev/ttyUSB0"_s,
                                                 u"--baud"_s, u"56000"_s, u"--slave"_s, u"2-4"_s, u"--json"_s,
                                                 u"--timeout-scale"_s, u"2.5"_s});
    QCOMPARE(options.command, u"download"_s);
    QCOMPARE(options.arguments, QStringList{u"a.esp"_s});
    QVERIFY(options.verify);
    QVERIFY(!options.saveEeprom);
    QCOMPARE(options.port, u"/dev/ttyUSB0"_s);
    QCOMPARE(options.baud, 56000u);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(options.slaves, (QList<int>{2, 3, 4}));
    QVERIFY(options.json);
    QCOMPARE(options.timeoutScale, 2.5);
    // ports needs no port; help needs nothing else
    QCOMPARE(parseCommandLine({u"ports"_s}).command, u"ports"_s);
    QVERIFY(parseCommandLine({u"download"_s, u"--help"_s}).help);

    // --option=value, and "--" before an argument that looks like an option.
    const CliOptions equals = parseCommandLine({u"download"_s, u"--port=ttyUSB0"_s, u"--baud=19200"_s, u"--slave=1-2"_s,
                                                u"--retries=3"_s, u"--"_s, u"-x.esp"_s});
    QCOMPARE(equals.port, u"ttyUSB0"_s);
    QCOMPARE(equals.baud, 19200u);
    QCOMPARE(equals.slaves, (QList<int>{1, 2}));
    QCOMPARE(equals.retries, 3);
    // The -- itself is dropped, and what follows is an argument even with a leading hyphen.
    QCOMPARE(equals.arguments, QStringList{u"-x.esp"_s});
    // The limits themselves are taken.
    const CliOptions longest = parseCommandLine({u"monitor"_s, u"--port"_s, u"SIM"_s, u"--csv"_s, u"m.csv"_s,
                                                 u"--seconds"_s, u"2147483"_s, u"--period"_s, u"10"_s});
    QCOMPARE(longest.seconds, 2147483.0);
    QCOMPARE(longest.periodMs, 10);
    QVERIFY(parseCommandLine({u"set"_s, u"--list"_s}).list);
    // languageArgument reads the raw list by itself: this line names no port, which
    // parseCommandLine refuses, yet its language is found. After -- the same text is a plain
    // argument and the result is empty.
    QCOMPARE(languageArgument({u"read"_s, u"--lang=zh"_s}), u"zh"_s);
    QCOMPARE(languageArgument({u"read"_s, u"--"_s, u"--lang=zh"_s}), QString());
}

// The status a script branches on, by what the session's notice says went wrong,
// whatever language its text is in.
void CliOptionsTest::messageStatus_data()
{
    QTest::addColumn<Notice::Kind>("kind");
    QTest::addColumn<int>("status");
    // Three groups: 4 when the drive gave no usable answer, 3 when the port failed, 1 for the
    // other kinds listed.
    QTest::newRow("no answer") << Notice::Kind::NoAnswer << 4;
    QTest::newRow("bad frame") << Notice::Kind::BadFrame << 4;
    QTest::newRow("port not opened") << Notice::Kind::PortFailed << 3;
    QTest::newRow("port went away") << Notice::Kind::PortLost << 3;
    QTest::newRow("drive's exception") << Notice::Kind::Exception << 1;
    QTest::newRow("refused") << Notice::Kind::Refused << 1;
    QTest::newRow("not open") << Notice::Kind::NotOpen << 1;
    QTest::newRow("file") << Notice::Kind::FileFailed << 1;
}

void CliOptionsTest::messageStatus()
{
    QFETCH(Notice::Kind, kind);
    QFETCH(int, status);
    QCOMPARE(int(statusOf(kind)), status);
}

QTEST_GUILESS_MAIN(CliOptionsTest)
#include "tst_clioptions.moc"
