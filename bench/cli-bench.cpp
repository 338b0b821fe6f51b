// The command line's figures, each against its goal, with drive-sim answering at the
// pace of a real line at 115200 baud in a process of its own:
//   download --verify: the requests after the drive's first read (seed, 35 writes, read
//     back) against a plain libmodbus master sending the same, side by side. The
//     command's own time less that of `read` (process start, the port's wake-up byte
//     and the first read) is what it adds; goal: at most 1.05 times the master's.
//   scan 1..247 with one drive on the line: goal at most 2 s; and the time per silent
//     address.
//   start-up of `ports`: goal at most 50 ms.
//
//   cli-bench [--reps N]
#include "BenchStats.h"
#include "PeerMaster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

namespace {

const QString Cli = QStringLiteral(ESP_CLI);
const QString DriveSim = QStringLiteral(ESP_DRIVE_SIM);

// Wall time of one run of the command line, in milliseconds; throws when it ends with
// another status than expected.
double timed(const QStringList &arguments, int expected = 0)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(Cli, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != expected)
        throw std::runtime_error("espconfig-cli " + arguments.join(QLatin1Char(' ')).toStdString() + " ended with status " + std::to_string(process.exitCode()) + ": "
                                 + process.readAllStandardError().toStdString());
    return double(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> samples) { return summarize(std::move(samples)).median; }

void verdict(const char *what, double value, double goal, const char *unit)
{
    std::printf("%-44s %10.2f %-3s goal <= %.2f %s: %s\n", what, value, unit, goal, unit,
                value <= goal ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int reps = 5;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--reps")); at >= 0 && at + 1 < args.size())
        reps = std::max(1, args[at + 1].toInt());

    QProcess sim;
    sim.start(DriveSim, {QStringLiteral("--line-rate"), QStringLiteral("115200")});
    QByteArray banner;
    while (!banner.contains('\n') && sim.waitForReadyRead(10000))
        banner += sim.readAllStandardOutput();
    const QString port = QRegularExpression(QStringLiteral("serving on (\\S+)")).match(QString::fromUtf8(banner)).captured(1);
    if (port.isEmpty()) {
        std::fprintf(stderr, "cli-bench: drive-sim did not start\n");
        return 1;
    }
    const QStringList line = {QStringLiteral("--port"), port, QStringLiteral("--baud"), QStringLiteral("115200"),
                              QStringLiteral("--quiet")};
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.esp"));

    try {
        std::vector<double> peer;
        std::vector<double> read;
        std::vector<double> download;
        timed(QStringList{QStringLiteral("read"), QStringLiteral("-o"), file} + line);
        for (int i = 0; i < reps; ++i) {
            {
                PeerMaster master;
                master.open(port);
                if (master.fullRead() < 0)
                    throw std::runtime_error("libmodbus full read failed");
                const double us = master.download(master.image());
                if (us < 0)
                    throw std::runtime_error("libmodbus download failed");
                peer.push_back(us / 1000);
            }
            read.push_back(timed(QStringList{QStringLiteral("read")} + line));
            download.push_back(timed(QStringList{QStringLiteral("download"), file, QStringLiteral("--verify")} + line));
        }
        const double added = median(download) - median(read);
        std::printf("download --verify: %.1f ms, read: %.1f ms, the download's requests: %.1f ms; libmodbus: %.1f ms\n",
                    median(download), median(read), added, median(peer));
        verdict("download requests / libmodbus", added / median(peer), 1.05, "x");

        std::vector<double> all;
        std::vector<double> one;
        std::vector<double> silent;
        for (int i = 0; i < reps; ++i) {
            all.push_back(timed(QStringList{QStringLiteral("scan")} + line));
            one.push_back(timed(QStringList{QStringLiteral("scan"), QStringLiteral("--from"), QStringLiteral("2"),
                                            QStringLiteral("--to"), QStringLiteral("2")}
                                    + line,
                                4)); // nothing answers there
            silent.push_back(
                timed(QStringList{QStringLiteral("scan"), QStringLiteral("--from"), QStringLiteral("2")} + line, 4));
        }
        verdict("scan 1..247, one drive (whole process)", median(all) / 1000, 2.0, "s");
        std::printf("per silent address: %.2f ms\n", (median(silent) - median(one)) / 245);

        std::vector<double> ports;
        for (int i = 0; i < std::max(reps, 10); ++i)
            ports.push_back(timed({QStringLiteral("ports"), QStringLiteral("--quiet")}));
        verdict("start-up of ports", median(ports), 50, "ms");
    } catch (const std::exception &error) {
        std::fprintf(stderr, "cli-bench: %s\n", error.what());
        sim.terminate();
        sim.waitForFinished();
        return 1;
    }
    sim.terminate();
    sim.waitForFinished();
    return 0;
}
