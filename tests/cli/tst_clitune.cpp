// espconfig-cli tune against drive-sim on a pseudo-terminal: every drive of a list tuned
// in turn to the target and, with --apply, left with the result's gains; a target that
// cannot be met within the runs is status 1 with the drive's own gains kept; a signal
// during a proof puts the drive's own gains and values back before the program ends.
#include "CliProcess.h"

#include <QJsonArray>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace cliprocess;

namespace {

// Values of the drive as get prints them: "Vp\tcaption\t800\t".
QString value(const QString &port, const QString &name, int slave = 1)
{
    const Run run = cli(port, {u"get"_s, name, u"--slave"_s, QString::number(slave)});
    return run.out.section(u'\t', 2, 2);
}

} // namespace

class CliTuneTest : public QObject {
    Q_OBJECT
private slots:
    void tunesEveryDriveOfTheList();
    void notMetWithinTheRuns();
    void signalPutsTheGainsBack_data();
    void signalPutsTheGainsBack();
};

void CliTuneTest::tunesEveryDriveOfTheList()
{
    SimProcess sim({u"--slave"_s, u"1,2"_s, u"--inertia"_s, u"4"_s, u"--load"_s, u"0.5"_s, u"--line-rate"_s, u"115200"_s});
    QVERIFY(!sim.path().isEmpty());
    const Run run = cli(sim.path(), {u"tune"_s, u"--rise"_s, u"100"_s, u"--apply"_s, u"--slave"_s, u"1,2"_s,
                                     u"--baud"_s, u"115200"_s, u"--json"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QList<QJsonObject> records = jsonLines(run.out);
    QCOMPARE(records.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject &record = records[i];
        QCOMPARE(record[u"slave"_s].toInt(), i + 1);
        QCOMPARE(record[u"status"_s].toInt(), 0);
        QCOMPARE(record[u"outcome"_s].toString(), u"met"_s);
        QVERIFY(record[u"met"_s].toBool());
        QVERIFY(record[u"applied"_s].toBool());
        // Kt/J of a rotor four times the bench's: 9549 / 4 rpm/s per A.
        const double a = record[u"identified"_s][u"accelerationPerAmpere"_s].toDouble();
        QCOMPARE_LT(std::abs(a / (9549.3 / 4) - 1), 0.10);
        const QJsonArray runs = record[u"runs"_s].toArray();
        QVERIFY(runs.size() >= 2 && runs.size() <= 8);
        QVERIFY(runs.first()[u"identification"_s].toBool());
        const QJsonObject result = record[u"result"_s].toObject();
        QVERIFY(result[u"met"_s].toBool());
        QCOMPARE_LE(std::abs(result[u"riseMs"_s].toDouble() - 100), 20.0);
        QCOMPARE_LE(result[u"overshootPercent"_s].toDouble(), 5.0);
        // The drive holds the result's gains, and its own mode again.
        QCOMPARE(value(sim.path(), u"Vp"_s, i + 1), QString::number(result[u"vp"_s].toInt()));
        QCOMPARE(value(sim.path(), u"Vi"_s, i + 1), QString::number(result[u"vi"_s].toInt()));
    }
}

void CliTuneTest::notMetWithinTheRuns()
{
    // A loop five times faster than the factory gains make a heavy rotor's, in two runs:
    // the proof's gains are held to four times the drive's, and fall short.
    SimProcess sim({u"--inertia"_s, u"10"_s, u"--load"_s, u"0"_s, u"--line-rate"_s, u"115200"_s});
    QVERIFY(!sim.path().isEmpty());
    const Run run = cli(sim.path(), {u"tune"_s, u"--rise"_s, u"20"_s, u"--runs"_s, u"2"_s, u"--apply"_s, u"--baud"_s,
                                     u"115200"_s, u"--json"_s, u"--lang"_s, u"en"_s},
                        environment({u"LANG=en_US.UTF-8"_s}));
    QCOMPARE(run.status, 1);
    const QList<QJsonObject> records = jsonLines(run.out);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0][u"runs"_s].toArray().size(), 2);
    QVERIFY(!records[0][u"met"_s].toBool());
    QVERIFY(!records[0][u"applied"_s].toBool());
    QCOMPARE(records[0][u"outcome"_s].toString(), u"not-met"_s);
    QCOMPARE(value(sim.path(), u"Vp"_s), u"800"_s);
    QCOMPARE(value(sim.path(), u"Vi"_s), u"40"_s);
}

void CliTuneTest::signalPutsTheGainsBack_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

void CliTuneTest::signalPutsTheGainsBack()
{
    QFETCH(int, signal);
    SimProcess sim({u"--slave"_s, u"1,2"_s, u"--line-rate"_s, u"115200"_s});
    QVERIFY(!sim.path().isEmpty());
    const QString modeBefore = value(sim.path(), u"InputMode"_s);
    const QString speedBefore = value(sim.path(), u"InternalSpeed"_s);
    QVERIFY(!modeBefore.isEmpty() && !speedBefore.isEmpty());
    RunningCli running(sim.path(), {u"tune"_s, u"--rise"_s, u"100"_s, u"--slave"_s, u"1,2"_s, u"--baud"_s,
                                    u"115200"_s, u"--json"_s});
    // During the first proof: the drive holds the proof's gains.
    QVERIFY(running.waitForError(u"站号 1：验证第 1 次"_s));
    QTest::qWait(500);
    running.signal(signal);
    const Run run = running.finish();
    QCOMPARE(run.status, 128 + signal);
    const QList<QJsonObject> records = jsonLines(run.out);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0][u"statusName"_s].toString(), u"interrupted"_s);
    QCOMPARE(records[0][u"outcome"_s].toString(), u"stopped"_s);
    QCOMPARE(records[1][u"statusName"_s].toString(), u"not-tried"_s);
    // The drive's own gains and mode, as it came from the factory.
    QCOMPARE(value(sim.path(), u"Vp"_s), u"800"_s);
    QCOMPARE(value(sim.path(), u"Vi"_s), u"40"_s);
    QCOMPARE(value(sim.path(), u"InputMode"_s), modeBefore);
    QCOMPARE(value(sim.path(), u"InternalSpeed"_s), speedBefore);
}

QTEST_GUILESS_MAIN(CliTuneTest)
#include "tst_clitune.moc"
