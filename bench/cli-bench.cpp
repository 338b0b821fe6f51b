// The command line's figures against their goals, each measured twice, side by side:
// on a quiet machine, and with a compiler busy on the other core (as a build server or
// a colleague's compile has it). The simulated drive answers at the pace of a real line
// in a thread of this process; espconfig-cli runs as a process of its own.
//   download --verify on the wire at 115200 and 19200 baud: from the drive's receipt
//     of the seed read to its receipt of the read back, the command's against a plain
//     libmodbus master's sending the same requests; goal at most 1.05 times. The
//     command keeps its change journal on disk, as a user has it; the same without a
//     journal shows what the journal costs on the wire.
//   scan 1..247 with one drive on the line at 115200, the whole process: goal at most
//     2 s; and the time per silent address.
//   start-up of `ports`: goal at most 50 ms.
//
//   cli-bench [--reps N]
#include "BenchStats.h"
#include "DriveModel.h"
#include "DriveServer.h"
#include "PeerMaster.h"
#include "link/ModbusFrames.h"
#include "params/Registers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

const QString Cli = QStringLiteral(ESP_CLI);

// Wall time of one run of the command line, in milliseconds; throws when it ends with
// another status than expected.
double timed(const QStringList &arguments, int expected = 0,
             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(Cli, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != expected)
        throw std::runtime_error("espconfig-cli " + arguments.join(QLatin1Char(' ')).toStdString() + " ended with status "
                                 + std::to_string(process.exitCode()) + ": " + process.readAllStandardError().toStdString());
    return double(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> samples) { return summarize(std::move(samples)).median; }

// The download's time on the wire as the drive saw it: from the seed read's arrival to
// the read back's, in milliseconds.
double wireMs(const std::vector<ServedRequest> &requests)
{
    const ServedRequest *seed = nullptr;
    const ServedRequest *readBack = nullptr;
    for (const ServedRequest &request : requests) {
        if (request.function == FnReadHolding && request.address == RegUnlockSeed && request.count == 1)
            seed = &request;
        else if (seed && request.function == FnReadHolding && request.address == RegFirst)
            readBack = &request;
    }
    if (!seed || !readBack)
        throw std::runtime_error("the drive did not see a whole download");
    return std::chrono::duration<double, std::milli>(readBack->received - seed->received).count();
}

// A compiler at work beside the measurement, one compile after another, until it stops.
class BusyCompiler {
public:
    explicit BusyCompiler(const QString &folder)
    {
        const QString source = folder + QStringLiteral("/busy.cpp");
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the compiler's source");
        file.write("#include <map>\n#include <regex>\n#include <string>\n#include <vector>\n"
                   "std::map<std::string, std::vector<std::regex>> table;\n"
                   "int main() { table[\"a\"].emplace_back(\"(a|b)*c[0-9]+\"); return int(table.size()); }\n");
        file.close();
        command_ = QStringLiteral("%1 -O2 -c -o /dev/null %2 2>/dev/null").arg(QStringLiteral(ESP_BUSY_COMPILER), source).toStdString();
        thread_ = std::thread([this] {
            while (!stop_)
                compiles_ += std::system(command_.c_str()) == 0 ? 1 : 0;
        });
    }
    ~BusyCompiler()
    {
        stop_ = true;
        thread_.join();
    }
    int compiles() const { return compiles_; }

private:
    std::string command_;
    std::atomic<bool> stop_{false};
    std::atomic<int> compiles_{0};
    std::thread thread_;
};

struct Figures {
    double download115200 = 0;
    double download19200 = 0;
    double withoutJournal115200 = 0;
    double scanSeconds = 0;
    double perSilentMs = 0;
    double portsMs = 0;
};

// The command's download on the wire against libmodbus', as a ratio of medians.
double downloadRatio(DriveServer &server, const QString &port, const QString &file, int baud, int reps,
                     const QProcessEnvironment &environment, const char *what)
{
    server.setLineRate(baud);
    const QStringList line = {QStringLiteral("--port"), port, QStringLiteral("--baud"), QString::number(baud),
                              QStringLiteral("--quiet")};
    std::vector<double> ours;
    std::vector<double> peer;
    for (int i = 0; i < reps; ++i) {
        server.clearRequests();
        {
            PeerMaster master;
            master.open(port, baud);
            if (master.fullRead() < 0 || master.download(master.image()) < 0)
                throw std::runtime_error("the libmodbus master's download failed");
        }
        peer.push_back(wireMs(server.takeRequests()));
        timed(QStringList{QStringLiteral("download"), file, QStringLiteral("--verify")} + line, 0, environment);
        ours.push_back(wireMs(server.takeRequests()));
    }
    std::printf("  %6d baud%s: download on the wire %.2f ms, libmodbus %.2f ms\n", baud, what, median(ours), median(peer));
    return median(ours) / median(peer);
}

Figures measure(DriveServer &server, const QString &port, const QString &file, int reps, const QString &dataHome)
{
    Figures figures;
    // The journal on disk, where a user has it; and none (its folder cannot be made).
    QProcessEnvironment journal = QProcessEnvironment::systemEnvironment();
    journal.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    QProcessEnvironment noJournal = journal;
    noJournal.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/proc/no-journal"));
    figures.download115200 = downloadRatio(server, port, file, 115200, reps, journal, "");
    figures.download19200 = downloadRatio(server, port, file, 19200, reps, journal, "");
    figures.withoutJournal115200 = downloadRatio(server, port, file, 115200, reps, noJournal, ", no journal");

    server.setLineRate(115200);
    const QStringList line = {QStringLiteral("--port"), port, QStringLiteral("--baud"), QStringLiteral("115200"),
                              QStringLiteral("--quiet")};
    std::vector<double> all;
    std::vector<double> one;
    std::vector<double> silent;
    for (int i = 0; i < reps; ++i) {
        all.push_back(timed(QStringList{QStringLiteral("scan")} + line, 0, journal));
        one.push_back(timed(QStringList{QStringLiteral("scan"), QStringLiteral("--from"), QStringLiteral("2"),
                                        QStringLiteral("--to"), QStringLiteral("2")}
                                + line,
                            4, journal)); // nothing answers there
        silent.push_back(timed(QStringList{QStringLiteral("scan"), QStringLiteral("--from"), QStringLiteral("2")} + line, 4,
                               journal));
    }
    figures.scanSeconds = median(all) / 1000;
    figures.perSilentMs = (median(silent) - median(one)) / 245;

    std::vector<double> ports;
    for (int i = 0; i < std::max(reps, 10); ++i)
        ports.push_back(timed({QStringLiteral("ports"), QStringLiteral("--quiet")}, 0, journal));
    figures.portsMs = median(ports);
    return figures;
}

void row(const char *what, double idle, double busy, double goal, const char *unit)
{
    const auto verdict = [goal](double value) { return goal <= 0 ? "" : value <= goal ? "met" : "NOT MET"; };
    std::printf("%-44s %9.2f %-7s %9.2f %-7s", what, idle, verdict(idle), busy, verdict(busy));
    if (goal > 0)
        std::printf("  <= %.2f %s", goal, unit);
    std::printf("\n");
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int reps = 5;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--reps")); at >= 0 && at + 1 < args.size())
        reps = std::max(1, args[at + 1].toInt());

    QTemporaryDir dir;
    DriveModel model;
    DriveServer server(model);
    if (!server.start()) {
        std::fprintf(stderr, "cli-bench: the simulated drive did not start: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const QString port = server.path();
    const QString file = dir.filePath(QStringLiteral("bench.esp"));
    // The command line's data (its change journal) in a folder of the run's own.
    const QString dataHome = dir.filePath(QStringLiteral("data"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);

    try {
        timed({QStringLiteral("read"), QStringLiteral("-o"), file, QStringLiteral("--port"), port, QStringLiteral("--quiet")}, 0,
              environment);
        std::printf("without a compiler of ours (load average %.2f before):\n", loadAverage());
        const Figures idle = measure(server, port, file, reps, dataHome);
        Figures busy;
        int compiles = 0;
        {
            BusyCompiler compiler(dir.path());
            std::printf("a compiler busy beside it:\n");
            busy = measure(server, port, file, reps, dataHome);
            compiles = compiler.compiles();
        }
        std::printf("(%d compiles meanwhile; load average %.2f after)\n\n", compiles, loadAverage());
        std::printf("%-44s %17s %17s\n", "figure", "quiet", "compiler busy");
        row("download --verify / libmodbus, 115200", idle.download115200, busy.download115200, 1.05, "x");
        row("download --verify / libmodbus, 19200", idle.download19200, busy.download19200, 1.05, "x");
        row("  the same at 115200 without the journal", idle.withoutJournal115200, busy.withoutJournal115200, 0, "");
        row("scan 1..247, one drive, 115200 (s)", idle.scanSeconds, busy.scanSeconds, 2.0, "s");
        row("per silent address (ms)", idle.perSilentMs, busy.perSilentMs, 0, "");
        row("start-up of ports (ms)", idle.portsMs, busy.portsMs, 50, "ms");
    } catch (const std::exception &error) {
        std::fprintf(stderr, "cli-bench: %s\n", error.what());
        server.stop();
        return 1;
    }
    server.stop();
    return 0;
}
