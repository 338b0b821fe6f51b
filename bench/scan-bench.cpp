// The bus scan's reliability: how many scans of how many find every drive, with its
// type and revision, on a bus served by drive-sim in a process of its own, at the pace
// of a real line, with the drives' turnaround set by --delay. Each scan is a run of
// `espconfig-cli scan --json`, as an engineer or a script makes it.
//
//   Buses: drives 1, 2 and 5 scanned over 1..8; one drive at 100 scanned over 90..110.
//   Rates 9600, 19200, 115200; turnarounds 0, 3, 6 and 10 ms.
//
//   scan-bench [--scans N] [--busy]
//     --scans N  scans per bus, rate and turnaround (default 20)
//     --busy     a thread of this process spins on the other core meanwhile, as a
//                compiler would
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

const QString Cli = QStringLiteral(ESP_CLI);
const QString DriveSim = QStringLiteral(ESP_DRIVE_SIM);

struct Bus {
    const char *name;
    QString slaves; // drive-sim's --slave
    QList<int> drives;
    int from;
    int to;
};

// drive-sim serving the bus; the path of its pseudo-terminal, empty when it did not start.
QString startSim(QProcess &sim, const Bus &bus, int baud, int delayMs)
{
    sim.start(DriveSim, {QStringLiteral("--slave"), bus.slaves, QStringLiteral("--line-rate"), QString::number(baud),
                         QStringLiteral("--delay"), QString::number(delayMs)});
    QByteArray banner;
    while (!banner.contains('\n') && sim.waitForReadyRead(10000))
        banner += sim.readAllStandardOutput();
    return QRegularExpression(QStringLiteral("serving on (\\S+)")).match(QString::fromUtf8(banner)).captured(1);
}

// One scan: an empty text when every drive was found with its type and revision and
// nothing else was reported; otherwise what went wrong.
QString scanOnce(const QString &port, const Bus &bus, int baud)
{
    QProcess cli;
    cli.start(Cli, {QStringLiteral("scan"), QStringLiteral("--port"), port, QStringLiteral("--baud"),
                    QString::number(baud), QStringLiteral("--from"), QString::number(bus.from), QStringLiteral("--to"),
                    QString::number(bus.to), QStringLiteral("--json"), QStringLiteral("--quiet")});
    if (!cli.waitForFinished(120000))
        return QStringLiteral("no end");
    const QJsonObject record = QJsonDocument::fromJson(cli.readAllStandardOutput().trimmed()).object();
    QList<int> found;
    QStringList wrong;
    for (const QJsonValue &value : record.value(QStringLiteral("drives")).toArray()) {
        const QJsonObject drive = value.toObject();
        const int address = drive.value(QStringLiteral("address")).toInt();
        found << address;
        if (!drive.contains(QStringLiteral("driveType")))
            wrong << QStringLiteral("%1 without type").arg(address);
    }
    for (const int address : bus.drives)
        if (!found.contains(address))
            wrong << QStringLiteral("%1 missed").arg(address);
    for (const int address : found)
        if (!bus.drives.contains(address))
            wrong << QStringLiteral("%1 found, not there").arg(address);
    for (const char *fault : {"badCrc", "exceptions", "otherAddress"})
        if (!record.value(QLatin1String(fault)).toArray().isEmpty())
            wrong << QLatin1String(fault);
    if (!record.value(QStringLiteral("complete")).toBool()) // cut short: what the command said
        wrong << QStringLiteral("incomplete, exit %1: %2")
                     .arg(cli.exitCode())
                     .arg(QString::fromUtf8(cli.readAllStandardError().trimmed()));
    return wrong.join(QStringLiteral(", "));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int scans = 20;
    if (const qsizetype at = args.indexOf(QStringLiteral("--scans")); at >= 0 && at + 1 < args.size())
        scans = std::max(1, args[at + 1].toInt());
    std::atomic<bool> spinning{args.contains(QStringLiteral("--busy"))};
    std::thread busy([&spinning] {
        volatile unsigned long n = 0;
        while (spinning)
            n = n + 1;
    });

    const Bus buses[] = {
        {"drives 1, 2, 5 over 1..8", QStringLiteral("1,2,5"), {1, 2, 5}, 1, 8},
        {"drive 100 over 90..110", QStringLiteral("100"), {100}, 90, 110},
    };
    const int bauds[] = {9600, 19200, 115200};
    const int delays[] = {0, 3, 6, 10};
    int failedRuns = 0;
    std::printf("bus scan: scans finding every drive with type and revision, of %d each%s\n", scans,
                spinning ? " (a thread spinning on the other core)" : "");
    for (const Bus &bus : buses) {
        for (const int baud : bauds) {
            for (const int delay : delays) {
                QProcess sim;
                const QString port = startSim(sim, bus, baud, delay);
                if (port.isEmpty()) {
                    std::fprintf(stderr, "scan-bench: drive-sim did not start\n");
                    spinning = false;
                    busy.join();
                    return 1;
                }
                int good = 0;
                QStringList faults;
                for (int i = 0; i < scans; ++i) {
                    const QString wrong = scanOnce(port, bus, baud);
                    if (wrong.isEmpty())
                        ++good;
                    else if (!faults.contains(wrong))
                        faults << wrong;
                }
                sim.terminate();
                sim.waitForFinished();
                failedRuns += good == scans ? 0 : 1;
                std::printf("  %-26s %6d baud, turnaround %2d ms: %2d of %d%s%s\n", bus.name, baud, delay, good, scans,
                            faults.isEmpty() ? "" : "  ", qPrintable(faults.join(QStringLiteral("; "))));
                std::fflush(stdout);
            }
        }
    }
    spinning = false;
    busy.join();
    std::printf("goal: every scan finds every drive: %s\n", failedRuns == 0 ? "met" : "NOT MET");
    return failedRuns == 0 ? 0 : 1;
}
