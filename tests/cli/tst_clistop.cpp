// espconfig-cli stopped by a signal, as a production line's controller or `timeout`
// stops it: the request that is out ends, nothing goes out after it, every drive of
// the list has its record, and the status says the run was interrupted.
#include "CliProcess.h"

#include "commands/Download.h"

#include <QFile>
#include <QJsonArray>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace cliprocess;

class CliStopTest : public QObject {
    Q_OBJECT
private slots:
    void downloadStopsAfterTheRequestOut_data();
    void downloadStopsAfterTheRequestOut();
    void setStopsAfterTheRequestOut();
    void scanListsWhatItFound();
    void recordingSurvivesRepeatedSignals();
    void freqPutsBackWhatItChanged();
};

void CliStopTest::downloadStopsAfterTheRequestOut_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("after"); // the progress line the signal waits for
    QTest::newRow("SIGINT during the download") << SIGINT << u"slave 1: 25%"_s;
    QTest::newRow("SIGTERM during the download") << SIGTERM << u"slave 1: 25%"_s;
    QTest::newRow("SIGTERM during the first read") << SIGTERM << u"slave 1: 50%"_s;
}

// A download to a list of drives stopped midway: the drive in progress says how far
// it got, the others were not tried, and the drives served exactly the requests that
// went out before the signal and the one that was out: no save, nothing for 2 and 5.
void CliStopTest::downloadStopsAfterTheRequestOut()
{
    QFETCH(int, signal);
    QFETCH(QString, after);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"set.esp"_s);
    SimProcess source({});
    QVERIFY(!source.path().isEmpty());
    QCOMPARE(cli(source.path(), {u"read"_s, u"-o"_s, file}).status, 0);

    // At the pace of 9600 baud: a download takes about a second.
    SimProcess sim({u"--slave"_s, u"1,2,5"_s, u"--line-rate"_s, u"9600"_s});
    QVERIFY(!sim.path().isEmpty());
    RunningCli running(sim.path(), {u"download"_s, file, u"--verify"_s, u"--save-eeprom"_s, u"--slave"_s, u"1,2,5"_s,
                                    u"--json"_s, u"--baud"_s, u"9600"_s},
                       environment({u"LANG=en_US.UTF-8"_s}));
    QVERIFY(running.waitForError(after));
    running.signal(signal);
    const Run run = running.finish();
    QCOMPARE(run.status, 128 + signal);

    const QList<QJsonObject> records = jsonLines(run.out);
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[0][u"slave"_s].toInt(), 1);
    QCOMPARE(records[0][u"status"_s].toInt(), 128 + signal);
    QCOMPARE(records[0][u"statusName"_s].toString(), u"interrupted"_s);
    QVERIFY(records[0][u"saved"_s].isNull());
    QVERIFY(records[0][u"verified"_s].isNull());
    const int written = records[0][u"written"_s].toInt(); // null (0) when stopped at the read
    QVERIFY(written < DownloadRows);
    for (int i : {1, 2}) {
        QCOMPARE(records[i][u"slave"_s].toInt(), i == 1 ? 2 : 5);
        QCOMPARE(records[i][u"status"_s].toInt(), 128 + signal);
        QCOMPARE(records[i][u"statusName"_s].toString(), u"not-tried"_s);
    }
    // The read; then, once the download began, its seed read and each row written.
    const bool downloading = !records[0][u"written"_s].isNull();
    QCOMPARE(sim.stop(), 1 + (downloading ? 1 + written : 0));
    QVERIFY2(downloading == after.endsWith(u"25%"_s), qPrintable(run.err));
}

// set stops between its writes: what was out is written, nothing after it.
void CliStopTest::setStopsAfterTheRequestOut()
{
    SimProcess sim({u"--delay"_s, u"150"_s});
    QVERIFY(!sim.path().isEmpty());
    RunningCli running(sim.path(), {u"set"_s, u"Cp=101"_s, u"Ci=102"_s, u"Vp=103"_s, u"Vi=104"_s, u"--json"_s},
                       environment({u"LANG=en_US.UTF-8"_s}));
    QVERIFY(running.waitForError(u"slave 1: 100%"_s)); // the read is back, the writes begin
    running.signal(SIGINT);
    const Run run = running.finish();
    QCOMPARE(run.status, 130);
    const QJsonObject record = jsonLines(run.out).value(0);
    QCOMPARE(record[u"statusName"_s].toString(), u"interrupted"_s);
    QVERIFY(record[u"values"_s].isNull()); // no read back: the run ended
    const int served = sim.stop();
    QVERIFY2(served == 1 || served == 2, qPrintable(QString::number(served))); // the read, and the write out if any
}

// A scan stopped by Ctrl+C lists the drives found so far and says it was stopped.
void CliStopTest::scanListsWhatItFound()
{
    SimProcess sim({u"--slave"_s, u"1,2,5"_s});
    QVERIFY(!sim.path().isEmpty());
    // A generous wait at each address: the whole range would take a long time.
    RunningCli running(sim.path(), {u"scan"_s, u"--baud"_s, u"115200"_s, u"--timeout-scale"_s, u"10"_s, u"--json"_s},
                       environment({u"LANG=en_US.UTF-8"_s}));
    QVERIFY(running.waitForError(u"scan: 25%"_s));
    running.signal(SIGINT);
    const Run run = running.finish();
    QCOMPARE(run.status, 130);
    const QList<QJsonObject> records = jsonLines(run.out);
    QCOMPARE(records.size(), 1);
    const QJsonObject record = records.front();
    QCOMPARE(record[u"stopped"_s].toBool(), true);
    QCOMPARE(record[u"complete"_s].toBool(), false);
    QCOMPARE(record[u"statusName"_s].toString(), u"interrupted"_s);
    QList<int> found;
    for (const QJsonValue &drive : record[u"drives"_s].toArray())
        found << drive[u"address"_s].toInt();
    QCOMPARE(found, (QList<int>{1, 2, 5}));
}

// `timeout` and service managers send SIGTERM more than once: the recording's
// record is written and its file keeps whole rows whatever the number of signals.
void CliStopTest::recordingSurvivesRepeatedSignals()
{
    SimProcess sim({});
    QVERIFY(!sim.path().isEmpty());
    QTemporaryDir dir;
    const QString file = dir.filePath(u"run.csv"_s);
    RunningCli running(sim.path(), {u"monitor"_s, u"--seconds"_s, u"3600"_s, u"--csv"_s, file, u"--json"_s});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 400, 30000);
    // A burst while the recording winds down (no event loop meanwhile: the program,
    // once ended, stays a zombie of this process and its number is not reused).
    for (int i = 0; i < 20; ++i) {
        running.signal(SIGTERM);
        ::usleep(1000);
    }
    const Run run = running.finish();
    QVERIFY2(run.status == 0, qPrintable(QString::number(run.status) + run.err)); // a signal is a recording's ordinary end
    const QList<QJsonObject> records = jsonLines(run.out);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.front()[u"stopped"_s].toBool(), true);
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QVERIFY(bytes.endsWith("\r\n"));
    const qint64 rows = bytes.count("\r\n") - bytes.count("\r\n#") - 2; // the first # line, the header
    QCOMPARE(rows, qint64(records.front()[u"samples"_s].toInteger()));
}

QTEST_GUILESS_MAIN(CliStopTest)
#include "tst_clistop.moc"

// A frequency response stopped after its first point: the drive gets the setpoint 0 and
// its own mode, ramps, heartbeat and setpoint back before the program ends, the record
// says the run was interrupted and keeps the point it measured.
void CliStopTest::freqPutsBackWhatItChanged()
{
    SimProcess sim({u"--line-rate"_s, u"115200"_s});
    QVERIFY(!sim.path().isEmpty());
    const QStringList names = {u"InputMode"_s, u"InternalSpeed"_s, u"VelAccTime"_s, u"VelDecTime"_s, u"心跳时间"_s};
    const Run before = cli(sim.path(), QStringList{u"get"_s} + names + QStringList{u"--baud"_s, u"115200"_s});
    QCOMPARE(before.status, 0);
    RunningCli running(sim.path(),
                       {u"freq"_s, u"--from"_s, u"2"_s, u"--to"_s, u"8"_s, u"--points"_s, u"3"_s, u"--baud"_s,
                        u"115200"_s, u"--json"_s},
                       environment({u"LANG=en_US.UTF-8"_s}));
    QVERIFY(running.waitForError(u"slave 1: 33%"_s)); // the first point is in
    running.signal(SIGTERM);
    const Run run = running.finish();
    QCOMPARE(run.status, 143);
    const QJsonObject record = jsonLines(run.out).value(0);
    QCOMPARE(record[u"statusName"_s].toString(), u"interrupted"_s);
    QCOMPARE(record[u"aborted"_s].toBool(), true);
    QCOMPARE(record[u"points"_s].toArray().size(), 1);
    const Run after = cli(sim.path(), QStringList{u"get"_s} + names + QStringList{u"--baud"_s, u"115200"_s});
    QCOMPARE(after.status, 0);
    QCOMPARE(after.out, before.out);
}
