// The link benchmark. One process, one simulated drive served by libmodbus on a
// pseudo-terminal, and two masters taking turns on it: the program's own (main
// window, QSerialPort, Qt event loop, continuations) and a plain libmodbus master.
// Both run the same two sequences:
//   full read  - read 0x8000..0x8036 until the image is filled and displayed;
//   download   - seed read, the 35 writes of a parameter file, final full read.
// Also measured: start-up to the shown main window, ServoPrarDisplay per call,
// and peak resident memory.
//
// Then the live monitor's figures (MonitorBench.h), each against its goal.
//
//   link-bench [--reps N] [--display-calls N] [--startup-runs N] [--monitor-seconds N]
//              [--no-monitor]
//   link-bench --startup      (one start-up measurement; used by the run above)
//   link-bench --soak MINUTES (monitoring with random faults while a script edits,
//                              downloads and saves; not part of the default run)
//   link-bench --cpu-per-sample [--monitor-seconds N] (the monitor's CPU per sample
//              against libmodbus only)
//   link-bench --screenshot PATH [--english] (the monitor page after ten seconds, as a PNG)
//   link-bench --step [HOLD_MS] (only the step test's figures; they also end the run above)
//   link-bench --capture-screenshot PATH (the monitor page showing the capture of a trip)
#include "BenchStats.h"
#include "MonitorBench.h"
#include "OurMaster.h"
#include "PeerMaster.h"
#include "StepBench.h"

#include "DriveServer.h"
#include "app/DialogPrompts.h"
#include "app/ProgramSetup.h"
#include "commands/Download.h"
#include "commands/ParameterFile.h"
#include "link/ModbusFrames.h"
#include "session/DriveSession.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/resource.h>

namespace {
using Clock = std::chrono::steady_clock;

// After a master opens the line the drive may still be backing off from the time
// nobody had it open; its next look comes within 10 ms.
constexpr int SettleMs = 20;

// The ring of the monitor's memory figure: larger than what the plot keeps, so every
// bounded store is full before the first wrap, yet two wraps take about a minute.
constexpr std::size_t MonitorBenchRing = 120000;

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// From main() entry to the main window shown and one pass of the event loop.
int measureStartup(int argc, char *argv[], Clock::time_point entered)
{
    QApplication app(argc, argv);
    applyProgramFont();
    QTemporaryDir dir;
    TForm1Options options;
    options.iniPath = dir.filePath(QStringLiteral("isp.ini"));
    options.portCandidates = [] { return QStringList(); };
    const std::unique_ptr<DriveSession> session = makeProgramSession();
    DialogPrompts prompts;
    TForm1 form(*session, prompts, options);
    prompts.setWindow(&form);
    form.show();
    QCoreApplication::processEvents();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - entered).count();
    std::printf("startup_us %.0f maxrss_kb %ld\n", us, peakRssKb());
    return 0;
}

struct Samples {
    std::vector<double> fullRead;
    std::vector<double> download;
};

// The least a master on QSerialPort and the event loop does for a full read: the request
// written out at once, the reply collected as readyRead brings it. No link, no image, no
// window: the floor under ours. Microseconds, negative when the reply did not come.
double bareQtFullRead(const QString &device)
{
    QSerialPort port(device);
    port.setBaudRate(9600);
    if (!port.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open " + device.toStdString());
    QThread::msleep(SettleMs);
    const QByteArray request = readHoldingFrame(1, RegFirst, FullReadCount);
    const qint64 expected = 5 + 2 * qint64(FullReadCount);
    qint64 got = 0;
    QEventLoop loop;
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        got += port.readAll().size();
        if (got >= expected)
            loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto start = Clock::now();
    port.write(request);
    port.flush();
    timeout.start(1000);
    loop.exec();
    const auto end = Clock::now();
    return got >= expected ? std::chrono::duration<double, std::micro>(end - start).count() : -1;
}

// Ours only: where the time goes besides the link.
struct WindowSamples {
    Samples filled;    // until the image is filled, before the display
    Samples afterward; // CPU for painting and the frame log once the sequence is over
};

// A parameter file: the drive's factory set with a few settings changed.
QString writeParameterFile(const QTemporaryDir &dir, ParameterImage &parameters)
{
    const DriveModel::Words factory = DriveModel::defaults();
    for (int i = 0; i < ImageWords; ++i)
        parameters.setWord(static_cast<quint16>(RegFirst + i), factory[static_cast<std::size_t>(i)]);
    parameters.setWord(RegCurrentGain, 320);
    parameters.setWord(RegSpeedGain, 900);
    parameters.setWord(RegAccelTime, 150);
    parameters.setCount(RegSpeedLimit, 180000);
    parameters.setWord(RegAlarm, 0);
    const QString path = dir.filePath(QStringLiteral("bench.esp"));
    const QString failure = writeParameterFile(parameters, path);
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
    return path;
}

void check(double us, const char *what)
{
    if (us < 0)
        throw std::runtime_error(std::string(what) + " did not finish");
}

void printRow(const char *sequence, const char *side, const Summary &s, int transactions)
{
    std::printf("  %-10s %-10s %9.0f %9.0f %9.0f %9.0f %9.0f %9.1f\n", sequence, side, s.median, s.p25, s.p75, s.min,
                s.max, s.median / transactions);
}

void printComparison(const char *sequence, const std::vector<double> &ours, const std::vector<double> &peer,
                     int transactions)
{
    const Summary o = summarize(ours);
    const Summary p = summarize(peer);
    printRow(sequence, "ours", o, transactions);
    printRow(sequence, "libmodbus", p, transactions);
    std::printf("  %-10s ratio ours / libmodbus (medians): %.2f\n", sequence, o.median / p.median);
}

int runBenchmark(int argc, char *argv[], int reps, int displayCalls, int startupRuns, int monitorSeconds)
{
    QApplication app(argc, argv);
    applyProgramFont();

    // Start-up in fresh processes: a QApplication comes once per process.
    std::vector<double> startup;
    long startupRss = 0;
    for (int i = 0; i < startupRuns; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--startup")});
        child.waitForFinished(30000);
        double us = 0;
        long rss = 0;
        if (std::sscanf(child.readAllStandardOutput().constData(), "startup_us %lf maxrss_kb %ld", &us, &rss) != 2)
            throw std::runtime_error("start-up run failed");
        startup.push_back(us);
        startupRss = std::max(startupRss, rss);
    }

    DriveModel model;
    DriveServer server(model);
    if (!server.start())
        throw std::runtime_error(server.errorString().toStdString());
    QTemporaryDir dir;
    ParameterImage parameters;
    const QString parameterFile = writeParameterFile(dir, parameters);

    OurMaster ours(dir.filePath(QStringLiteral("isp.ini")));
    PeerMaster peer;
    Samples ourSamples;
    Samples peerSamples;
    WindowSamples window;

    auto runOurs = [&](bool record) {
        ours.open(server.path());
        ours.idle(SettleMs);
        const double read = ours.fullRead();
        check(read, "our full read");
        const double readFilled = ours.lastFilledUs;
        const double readAfterward = ours.lastAfterwardCpuUs;
        ours.idle(SettleMs);
        const double download = ours.download(parameterFile);
        if (download < 0 && !ours.messages.isEmpty())
            throw std::runtime_error("our download: " + ours.messages.join(QLatin1Char('|')).toStdString());
        check(download, "our download");
        ours.close();
        if (record) {
            ourSamples.fullRead.push_back(read);
            ourSamples.download.push_back(download);
            window.filled.fullRead.push_back(readFilled);
            window.filled.download.push_back(ours.lastFilledUs);
            window.afterward.fullRead.push_back(readAfterward);
            window.afterward.download.push_back(ours.lastAfterwardCpuUs);
        }
    };
    auto runPeer = [&](bool record) {
        peer.open(server.path());
        QThread::msleep(SettleMs);
        const double read = peer.fullRead();
        check(read, "libmodbus full read");
        QThread::msleep(SettleMs);
        const double download = peer.download(parameters);
        check(download, "libmodbus download");
        peer.close();
        if (record) {
            peerSamples.fullRead.push_back(read);
            peerSamples.download.push_back(download);
        }
    };

    std::vector<double> bareFullRead;
    auto runBare = [&](bool record) {
        const double read = bareQtFullRead(server.path());
        check(read, "bare QSerialPort full read");
        if (record)
            bareFullRead.push_back(read);
    };

    runOurs(false);
    runPeer(false);
    runBare(false);
    for (int rep = 0; rep < reps; ++rep) {
        if (rep % 2 == 0) {
            runOurs(true);
            runPeer(true);
        } else {
            runPeer(true);
            runOurs(true);
        }
        runBare(true);
        server.clearRequests();
    }

    if (!ours.messages.isEmpty())
        throw std::runtime_error("the window reported: " + ours.messages.join(QLatin1Char('|')).toStdString());
    // Both masters must have brought back what the file put into the drive.
    for (std::size_t row = 1; row < DownloadTable.size(); ++row) {
        const quint16 reg = DownloadTable[row].reg;
        if (ours.window().session().image().word(reg) != parameters.word(reg) || peer.image().word(reg) != parameters.word(reg))
            throw std::runtime_error("read-back differs from the parameter file");
    }

    const Summary sameValues = summarize(ours.displayFill(displayCalls, false));
    const Summary newValues = summarize(ours.displayFill(displayCalls, true));
    const Summary start = summarize(startup);

    std::printf("link benchmark: %d repetitions per side, interleaved, over %s\n", reps,
                qPrintable(server.path()));
    std::printf("  %-10s %-10s %9s %9s %9s %9s %9s %9s\n", "sequence", "side", "median", "p25", "p75", "min", "max",
                "per-trans");
    std::printf("  (microseconds; per-trans = median / requests in the sequence)\n");
    printComparison("full read", ourSamples.fullRead, peerSamples.fullRead, 1);
    printComparison("download", ourSamples.download, peerSamples.download, DownloadRows + 2);
    const Summary bare = summarize(bareFullRead);
    printRow("full read", "bare Qt", bare, 1);
    std::printf("  the floor under any master on QSerialPort and this event loop, full read: %.2f x libmodbus; ours is "
                "%.2f x that floor\n",
                bare.median / summarize(peerSamples.fullRead).median, summarize(ourSamples.fullRead).median / bare.median);
    std::printf("ours until the image is filled, before ServoPrarDisplay: median %.0f us (full read), %.0f us (download)\n",
                summarize(window.filled.fullRead).median, summarize(window.filled.download).median);
    std::printf("ours afterwards, painting and frame log (CPU): median %.0f us (full read), %.0f us (download)\n",
                summarize(window.afterward.fullRead).median, summarize(window.afterward.download).median);
    std::printf("start-up to the shown main window: median %.1f ms (min %.1f, max %.1f, %d runs)\n",
                start.median / 1000, start.min / 1000, start.max / 1000, startupRuns);
    std::printf("ServoPrarDisplay per call: median %.1f us with unchanged values, %.1f us with new values (%d calls each)\n",
                sameValues.median, newValues.median, displayCalls);
    std::printf("peak resident memory: %ld KiB for the program alone (start-up run), %ld KiB for this whole run\n",
                startupRss, peakRssKb());
    std::printf("change journal on disk: %lld changes recorded in %s\n",
                static_cast<long long>(ours.journal().changes().size()), qPrintable(ours.journal().path()));
    std::fflush(stdout);

    // The line of the link figures is done with; its drive's thread would otherwise go on
    // polling the unopened pseudo-terminal and count in the monitor's CPU figures.
    server.stop();
    if (monitorSeconds > 0) {
        MonitorBenchOptions monitor;
        monitor.driveSim = QStringLiteral(ESP_DRIVE_SIM);
        monitor.rateSeconds = monitorSeconds;
        monitor.cpuSeconds = monitorSeconds + 2;
        monitor.ringCapacity = MonitorBenchRing;
        runMonitorBench(monitor);
    }
    runStepBench(2000);
    return 0;
}

int intOption(int argc, char *argv[], const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::max(0, std::atoi(argv[i + 1]));
    return fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto entered = Clock::now();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    try {
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--startup") == 0)
                return measureStartup(argc, argv, entered);
            if (std::strcmp(argv[i], "--soak") == 0 && i + 1 < argc) {
                QApplication app(argc, argv);
                applyProgramFont();
                return runMonitorSoak(std::atof(argv[i + 1]));
            }
            if (std::strcmp(argv[i], "--cpu-per-sample") == 0) {
                QApplication app(argc, argv);
                applyProgramFont();
                MonitorBenchOptions monitor;
                monitor.driveSim = QStringLiteral(ESP_DRIVE_SIM);
                monitor.cpuSeconds = std::max(1, intOption(argc, argv, "--monitor-seconds", 5));
                runMonitorCpuPerSample(monitor);
                return 0;
            }
            if (std::strcmp(argv[i], "--step") == 0) {
                QApplication app(argc, argv);
                runStepBench(i + 1 < argc ? std::max(100, std::atoi(argv[i + 1])) : 2000);
                return 0;
            }
            if (std::strcmp(argv[i], "--capture-screenshot") == 0 && i + 1 < argc) {
                QApplication app(argc, argv);
                applyProgramFont();
                return saveCaptureScreenshot(QString::fromLocal8Bit(argv[i + 1]));
            }
            if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
                QApplication app(argc, argv);
                applyProgramFont();
                bool english = false;
                for (int j = 1; j < argc; ++j)
                    english = english || std::strcmp(argv[j], "--english") == 0;
                return saveMonitorScreenshot(QString::fromLocal8Bit(argv[i + 1]), english);
            }
        }
        bool monitor = true;
        for (int i = 1; i < argc; ++i)
            monitor = monitor && std::strcmp(argv[i], "--no-monitor") != 0;
        return runBenchmark(argc, argv, std::max(1, intOption(argc, argv, "--reps", 25)),
                            intOption(argc, argv, "--display-calls", 500),
                            intOption(argc, argv, "--startup-runs", 7),
                            monitor ? std::max(1, intOption(argc, argv, "--monitor-seconds", 3)) : 0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "link-bench: %s\n", e.what());
        return 1;
    }
}
