#include "MonitorBench.h"

#include "BenchLoop.h"
#include "BenchPrompts.h"
#include "BenchStats.h"
#include "DriveSimProcess.h"
#include "PeerMaster.h"
#include "DriveServer.h"
#include "session/Language.h"
#include "app/MonitorPage.h"
#include "app/ProgramSetup.h"
#include "app/TForm1.h"
#include "commands/ParameterFile.h"
#include "link/ModbusFrames.h"
#include "session/DriveSession.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <modbus.h>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Resident memory now (not the peak): what a flat run keeps flat.
long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// After a master lets go of the line the drive may still be backing off.
constexpr int SettleMs = 20;

// The main window, shown (offscreen), with its monitor page.
struct MonitorWindow {
    QTemporaryDir dir;
    BenchPrompts prompts;
    QStringList &messages = prompts.messages;
    std::unique_ptr<DriveSession> driveSession = makeProgramSession();
    std::unique_ptr<TForm1> form;
    MonitorPage *page = nullptr;

    MonitorWindow()
    {
        TForm1Options options;
        options.iniPath = dir.filePath(QStringLiteral("isp.ini"));
        options.portCandidates = [] { return QStringList(); };
        form = std::make_unique<TForm1>(*driveSession, prompts, options);
        page = form->findChild<MonitorPage *>();
        if (!page)
            throw std::runtime_error("the window has no monitor page");
        page->setCaptureFolder(dir.filePath(QStringLiteral("captures"))); // never the user's data folder
        form->show();
        QCoreApplication::processEvents();
    }

    DriveSession &session() { return *driveSession; }
    template <typename T>
    T *control(const char *name) const
    {
        if (T *found = form->findChild<T *>(QLatin1String(name)))
            return found;
        throw std::runtime_error(std::string("the window has no control ") + name);
    }
    LiveMonitor &monitor() { return session().monitor(); }

    // Opens the port as the user does, with the wake-up byte.
    void open(const QString &device, int baud)
    {
        control<QComboBox>("ComSelBox")->setEditText(device);
        control<QComboBox>("ComboBox2")->setEditText(QString::number(baud));
        form->Button13Click();
        if (!form->portIsOpen())
            throw std::runtime_error("cannot open " + device.toStdString() + ": " + messages.join(QLatin1Char('|')).toStdString());
        runFor(SettleMs);
    }
    void close()
    {
        if (form->portIsOpen())
            form->Button13Click();
    }
    void showPage(bool shown)
    {
        auto *pages = control<QTabWidget>("PageControl1");
        pages->setCurrentIndex(shown ? pages->indexOf(page) : 0);
        QCoreApplication::processEvents();
    }
    void startFastest()
    {
        page->findChild<QComboBox *>(QStringLiteral("MonitorPeriod"))->setCurrentIndex(0);
        page->MonitorStartClick();
        if (!monitor().isRunning())
            throw std::runtime_error("the monitor did not start: " + messages.join(QLatin1Char('|')).toStdString());
    }
    void stop()
    {
        if (monitor().isRunning())
            page->MonitorStartClick();
    }
};

// Samples per second over `measure` seconds, after a second of warm-up.
double ourRate(MonitorWindow &window, int measure)
{
    window.startFastest();
    runFor(1000);
    const quint64 s0 = window.monitor().samples();
    const auto t0 = Clock::now();
    runFor(measure * 1000);
    const quint64 s1 = window.monitor().samples();
    const auto t1 = Clock::now();
    window.stop();
    return double(s1 - s0) / seconds(t0, t1);
}

// What a master did while polling back to back: samples per second, and the CPU of
// this process per sample.
struct PollingFigures {
    double rate = 0;
    double cpuPerSampleUs = 0;
};

// A plain libmodbus master polling the same blocks back to back.
PollingFigures peerPolling(const QString &device, int baud, const MonitorPlan &plan, int measure)
{
    PeerMaster peer;
    peer.open(device, baud);
    modbus_t *ctx = peer.context();
    QThread::msleep(SettleMs);
    quint16 words[64];
    std::string failure;
    auto sample = [&] {
        for (const LiveBlock &block : plan.blocks)
            if (modbus_read_registers(ctx, block.address, block.count, words) != block.count) {
                if (failure.empty())
                    failure = modbus_strerror(errno);
                // A reply that came after its timeout answers the next request: wait
                // for the line to go quiet and drop what is there, or every later
                // reply is one behind.
                QThread::msleep(100);
                modbus_flush(ctx);
                return false;
            }
        return true;
    };
    const auto warm = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < warm)
        sample();
    quint64 samples = 0;
    const double cpu0 = processCpuSeconds();
    const auto t0 = Clock::now();
    const auto until = t0 + std::chrono::seconds(measure);
    while (Clock::now() < until)
        samples += sample() ? 1 : 0;
    PollingFigures figures;
    figures.rate = double(samples) / seconds(t0, Clock::now());
    figures.cpuPerSampleUs = samples > 0 ? 1e6 * (processCpuSeconds() - cpu0) / double(samples) : 0;
    if (!failure.empty())
        std::printf("  (libmodbus met an error and resynchronised: %s)\n", failure.c_str());
    return figures;
}

// The least any master built on QSerialPort and this event loop does per sample: write
// each request, take the reply as readyRead brings it, restart a timeout on every
// chunk, send the next. No link, no session, no window: the floor under ours.
PollingFigures bareQtPolling(const QString &device, int baud, const MonitorPlan &plan, int measure)
{
    QSerialPort port(device);
    port.setBaudRate(baud);
    if (!port.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open " + device.toStdString() + ": " + port.errorString().toStdString());
    QThread::msleep(SettleMs);
    port.clear();
    std::size_t block = 0;
    qint64 due = 0;
    quint64 samples = 0;
    QTimer timeout;
    timeout.setSingleShot(true);
    timeout.setInterval(150);
    const auto send = [&] {
        const LiveBlock &b = plan.blocks[block];
        port.write(readHoldingFrame(1, b.address, b.count));
        due = 5 + 2 * qint64(b.count);
        timeout.start();
    };
    QObject::connect(&timeout, &QTimer::timeout, [&] {
        port.clear();
        block = 0;
        send();
    });
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        due -= port.readAll().size();
        timeout.start();
        if (due > 0)
            return;
        if (++block == plan.blocks.size()) {
            block = 0;
            ++samples;
        }
        send();
    });
    send();
    runFor(1000);
    const double cpu0 = processCpuSeconds();
    const quint64 s0 = samples;
    const auto t0 = Clock::now();
    runFor(measure * 1000);
    PollingFigures figures;
    figures.rate = double(samples - s0) / seconds(t0, Clock::now());
    figures.cpuPerSampleUs = samples > s0 ? 1e6 * (processCpuSeconds() - cpu0) / double(samples - s0) : 0;
    QObject::disconnect(&port, nullptr, nullptr, nullptr);
    timeout.stop();
    runFor(SettleMs);
    return figures;
}

// Ours polling back to back with the page shown or hidden, the trigger armed or not
// (armed on any alarm, which the drive never raises: it waits all along).
PollingFigures ourPolling(MonitorWindow &window, bool pageShown, int measure, bool armed = false)
{
    window.showPage(pageShown);
    window.startFastest();
    if (armed && !window.monitor().armTrigger(TriggerSettings{}))
        throw std::runtime_error("the trigger could not be armed");
    runFor(1000);
    const double cpu0 = processCpuSeconds();
    const quint64 s0 = window.monitor().samples();
    const auto t0 = Clock::now();
    runFor(measure * 1000);
    const quint64 samples = window.monitor().samples() - s0;
    PollingFigures figures;
    figures.rate = double(samples) / seconds(t0, Clock::now());
    figures.cpuPerSampleUs = samples > 0 ? 1e6 * (processCpuSeconds() - cpu0) / double(samples) : 0;
    window.stop();
    runFor(SettleMs);
    return figures;
}

// CPU per sample of ours (page hidden, page shown) against the plain libmodbus master on
// the same paced line, in one run.
void cpuPerSample(const MonitorBenchOptions &options)
{
    std::printf("monitor CPU per sample against libmodbus, \"最快\", drive-sim keeping the line's pace (%d s each)\n",
                options.cpuSeconds);
    for (int baud : {19200, 115200}) {
        DriveSimProcess drive(options.driveSim, baud);
        PollingFigures hidden, shown, armed;
        MonitorPlan plan;
        {
            MonitorWindow window;
            window.open(drive.path, baud);
            hidden = ourPolling(window, false, options.cpuSeconds);
            armed = ourPolling(window, false, options.cpuSeconds, true);
            shown = ourPolling(window, true, options.cpuSeconds);
            plan = window.monitor().plan();
            window.close();
        }
        QThread::msleep(SettleMs);
        const PollingFigures peer = peerPolling(drive.path, baud, plan, options.cpuSeconds);
        const QByteArray tag = QByteArray::number(baud);
        QThread::msleep(SettleMs);
        const PollingFigures bare = bareQtPolling(drive.path, baud, plan, options.cpuSeconds);
        std::printf("  %-6d CPU per sample: ours %.0f us (page hidden), %.0f us (page shown); libmodbus %.0f us;"
                    " bare QSerialPort loop %.0f us; samples/s ours %.1f (shown), libmodbus %.1f\n",
                    baud, hidden.cpuPerSampleUs, shown.cpuPerSampleUs, peer.cpuPerSampleUs, bare.cpuPerSampleUs,
                    shown.rate, peer.rate);
        std::printf("    the floor under any master on QSerialPort and this event loop: %.2fx libmodbus; ours hidden "
                    "is %.2fx that floor\n",
                    bare.cpuPerSampleUs / peer.cpuPerSampleUs, hidden.cpuPerSampleUs / bare.cpuPerSampleUs);
        printGoal(("  CPU/sample hidden / libmodbus at " + tag).constData(), hidden.cpuPerSampleUs / peer.cpuPerSampleUs,
                  "", 1.0, false);
        printGoal(("  CPU/sample shown / libmodbus at " + tag).constData(), shown.cpuPerSampleUs / peer.cpuPerSampleUs,
                  "", 1.5, false);
        printGoal(("  rate shown / libmodbus at " + tag).constData(), shown.rate / peer.rate, "", 0.98, true);
        std::printf("  %-6d CPU per sample with the trigger armed (page hidden): %.0f us\n", baud, armed.cpuPerSampleUs);
        printGoal(("  CPU/sample armed / unarmed at " + tag).constData(), armed.cpuPerSampleUs / hidden.cpuPerSampleUs,
                  "", 1.05, false);
    }
}

void rates(const MonitorBenchOptions &options)
{
    std::printf("monitor sample rate, \"最快\", drive-sim keeping the line's pace (%d s per side and rate)\n",
                options.rateSeconds);
    std::printf("  %-7s %-13s %9s %9s %9s  %s\n", "baud", "plan", "ours/s", "limit/s", "libmodbus", "");
    for (int baud : {9600, 19200, 38400, 115200}) {
        DriveSimProcess drive(options.driveSim, baud);
        MonitorWindow window;
        window.showPage(true);
        window.open(drive.path, baud);
        const double ours = ourRate(window, options.rateSeconds);
        const MonitorPlan plan = window.monitor().plan();
        const quint64 missed = window.monitor().missed();
        window.close();
        QThread::msleep(SettleMs);
        const double peer = peerPolling(drive.path, baud, plan, options.rateSeconds).rate;
        std::printf("  %-7d %zu block%-7s %9.1f %9.1f %9.1f  missed %llu\n", baud, plan.blocks.size(),
                    plan.blocks.size() == 1 ? "" : "s", ours, plan.lineLimit(), peer, (unsigned long long)missed);
        const QByteArray tag = QByteArray::number(baud);
        printGoal(("  ours / line limit at " + tag).constData(), ours / plan.lineLimit(), "", 0.95, true);
        printGoal(("  ours / libmodbus at " + tag).constData(), ours / peer, "", 0.98, true);
    }
}

void cpu(const MonitorBenchOptions &options)
{
    DriveSimProcess drive(options.driveSim, 115200);
    MonitorWindow window;
    window.open(drive.path, 115200);
    std::printf("monitor CPU of this process at 115200 baud, \"最快\", all channels (%d s each; drive-sim apart)\n",
                options.cpuSeconds);
    for (bool shown : {true, false}) {
        window.showPage(shown);
        if (shown)
            window.startFastest();
        runFor(1000);
        const double cpu0 = processCpuSeconds();
        const quint64 s0 = window.monitor().samples();
        const quint64 r0 = window.page->replotsQueued();
        const auto t0 = Clock::now();
        runFor(options.cpuSeconds * 1000);
        const double wall = seconds(t0, Clock::now());
        const double share = 100 * (processCpuSeconds() - cpu0) / wall;
        std::printf("  page %-6s %.1f samples/s, %.1f replots/s\n", shown ? "shown" : "hidden",
                    double(window.monitor().samples() - s0) / wall, double(window.page->replotsQueued() - r0) / wall);
        printGoal(shown ? "  CPU, page shown (% of one core)" : "  CPU, page hidden (% of one core)", share, "%",
                  shown ? 5.0 : 1.0, false);
    }
    window.stop();
    window.close();
}

void memory(const MonitorBenchOptions &options)
{
    DriveSimProcess drive(options.driveSim, 0);
    MonitorWindow window;
    window.showPage(true);
    window.open(drive.path, 115200);
    if (options.ringCapacity > 0) {
        // A smaller ring than the program's own, so that two wraps take seconds, not
        // hours; it is still larger than what the plot keeps, so the plot is full
        // before the first wrap and every bounded store is at its bound.
        const_cast<SampleRing &>(window.monitor().ring()) = SampleRing(options.ringCapacity);
    }
    const std::size_t capacity = window.monitor().ring().capacity();
    window.startFastest();
    const long atStart = residentKb();
    const auto t0 = Clock::now();
    const int limitMs = 600000;
    if (!runUntil([&] { return window.monitor().ring().wraps() >= 1; }, limitMs))
        throw std::runtime_error("the ring did not wrap");
    const long firstWrap = residentKb();
    if (!runUntil([&] { return window.monitor().ring().wraps() >= 2; }, limitMs))
        throw std::runtime_error("the ring did not wrap twice");
    const long secondWrap = residentKb();
    const double wall = seconds(t0, Clock::now());
    const double rate = double(window.monitor().samples()) / wall;
    window.stop();
    window.close();
    std::printf("monitor memory, unthrottled (%.0f samples/s), ring of %zu samples%s, plot keeps %d per channel\n",
                rate, capacity, options.ringCapacity > 0 ? " (smaller than the program's, for the bench)" : "",
                MonitorPage::PlotPoints);
    std::printf("  resident: %ld KiB at start, %ld KiB after the first wrap, %ld KiB after the second\n", atStart,
                firstWrap, secondWrap);
    printGoal("  growth after the first wrap (MiB)", double(secondWrap - firstWrap) / 1024, "MiB", 5, false);
}

void replots(const MonitorBenchOptions &options)
{
    MonitorWindow window;
    window.showPage(true);
    QCustomPlot *plot = window.page->findChild<QCustomPlot *>(QStringLiteral("MonitorPlot"));
    constexpr int Points = 100000;
    // A second of samples at 100 per second: a ramp, a sine and noise, so adaptive
    // sampling cannot fold the lines flat.
    QVector<double> keys(Points);
    for (int i = 0; i < Points; ++i)
        keys[i] = i / 100.0;
    QRandomGenerator random(14);
    for (int c = 0; c < ChannelCount; ++c) {
        QVector<double> values(Points);
        for (int i = 0; i < Points; ++i)
            values[i] = 1000 * std::sin(keys[i] * (c + 1) * 0.7) + random.bounded(50.0) + c * 10;
        plot->graph(c)->setData(keys, values, true);
        plot->graph(c)->setVisible(true);
    }
    plot->yAxis->setRange(-1200, 1200);
    plot->yAxis2->setRange(-1200, 1200);
    std::vector<double> ms;
    for (int i = 0; i < options.replots; ++i) {
        // All points in view, the view nudged each time as a scrolling trend is.
        plot->xAxis->setRange(-0.01 * (i % 50), keys.last() + 0.01 * (i % 50));
        const auto t0 = Clock::now();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        ms.push_back(1000 * seconds(t0, Clock::now()));
    }
    std::sort(ms.begin(), ms.end());
    const double p95 = ms[std::size_t(std::ceil(0.95 * double(ms.size()))) - 1];
    std::printf("monitor plot, 6 channels x %d points in view, %d replots: median %.2f ms, max %.2f ms\n", Points,
                options.replots, ms[ms.size() / 2], ms.back());
    printGoal("  replot time, 95th percentile (ms)", p95, "ms", 16, false);
}

} // namespace

void runMonitorBench(const MonitorBenchOptions &options)
{
    rates(options);
    cpuPerSample(options);
    cpu(options);
    memory(options);
    replots(options);
}

void runMonitorCpuPerSample(const MonitorBenchOptions &options)
{
    cpuPerSample(options);
}

// ---- Screenshot ----

namespace {

// The in-process simulated drive at the pace of a 115200-baud line, and the window with
// its monitor page shown, connected and after a first read of the drive.
struct ReadDrive {
    DriveModel model;
    DriveServer server{model};
    MonitorWindow window; // after the server: closed before it stops

    ReadDrive()
    {
        ServerOptions serverOptions;
        serverOptions.lineRate = 115200;
        if (!server.start(serverOptions))
            throw std::runtime_error(server.errorString().toStdString());
        window.showPage(true);
        window.open(server.path(), 115200);
        window.form->Button12Click();
        if (!runUntil([&] { return window.form->gauge() == 100; }, 5000))
            throw std::runtime_error("the first read did not finish");
    }
};

} // namespace

int saveMonitorScreenshot(const QString &path, bool english)
{
    ReadDrive drive;
    if (english) // after the window has applied the language of its settings
        applyLanguage(Language::English);
    DriveModel &model = drive.model;
    DriveServer &server = drive.server;
    MonitorWindow &window = drive.window;
    // The enable input switched on and off: the motor ramps to its internal speed
    // and back, which makes a trend worth looking at.
    const quint16 polarity = model.word(RegSignalPolarity);
    const quint16 brakeOff = quint16(((polarity >> 1) & 1) ? 0 : 2);
    auto enable = [&](bool on) { model.setInputLevels(quint16(((polarity & 1) ? !on : on) | brakeOff)); };
    bool on = true;
    enable(on);
    QTimer toggle;
    QObject::connect(&toggle, &QTimer::timeout, [&] { enable(on = !on); });
    toggle.start(3000);
    window.startFastest();
    runFor(10000);
    toggle.stop();
    window.page->setMarker(0, 1.0);
    window.page->setMarker(1, 2.5);
    window.page->paintFrame();
    runFor(200);
    const bool saved = window.form->grab().save(path);
    window.stop();
    window.close();
    server.stop();
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved ? 0 : 1;
}

int saveCaptureScreenshot(const QString &path)
{
    ReadDrive drive;
    DriveModel &model = drive.model;
    MonitorWindow &window = drive.window;
    MonitorPage &page = *window.page;
    // The motor running, then a trip: the over-current's spike and the motor coasting
    // down while the drive is disabled by it.
    const quint16 polarity = model.word(RegSignalPolarity);
    model.setInputLevels(quint16(((polarity & 1) ? 0 : 1) | (((polarity >> 1) & 1) ? 0 : 2)));
    page.findChild<QComboBox *>(QStringLiteral("MonitorPeriod"))->setCurrentIndex(0);
    page.TriggerArmClick();
    if (!window.monitor().trigger().armed())
        throw std::runtime_error("the trigger could not be armed: " + window.messages.join(QLatin1Char('|')).toStdString());
    model.scheduleAlarm({model.modelSeconds() + 4, DriveModel::OverCurrentBit, 0.4});
    auto *captures = page.findChild<QComboBox *>(QStringLiteral("CaptureList"));
    if (!runUntil([&] { return captures->count() > 0; }, 20000)) // saved and listed
        throw std::runtime_error("no capture was made");
    captures->setCurrentIndex(0);
    emit captures->activated(0); // as the user's choice
    page.paintFrame();
    runFor(200);
    const bool saved = window.form->grab().save(path);
    window.stop();
    window.close();
    drive.server.stop();
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved ? 0 : 1;
}

// ---- Soak ----

namespace {

const char *faultName(ServerFault fault)
{
    switch (fault) {
    case ServerFault::NoReply: return "no reply";
    case ServerFault::BadCrc: return "bad CRC";
    case ServerFault::Split: return "split";
    case ServerFault::Garbage: return "garbage";
    default: return "none";
    }
}

} // namespace

int runMonitorSoak(double minutes)
{
    ReadDrive drive; // a supported drive read first: edits and downloads need it
    DriveServer &server = drive.server;
    MonitorWindow &window = drive.window;
    DriveSession &session = window.session();
    const QString parameterFile = window.dir.filePath(QStringLiteral("soak.esp"));
    if (!session.SaveParameterFile(parameterFile))
        throw std::runtime_error("cannot write the parameter file");
    window.prompts.file = parameterFile;
    window.messages.clear();

    // The trigger armed in "连续" all along, and an over-current every 20 s: each one
    // should give exactly one capture.
    constexpr double AlarmEverySeconds = 20;
    const double alarmsFrom = drive.model.modelSeconds();
    for (double t = AlarmEverySeconds; t < minutes * 60; t += AlarmEverySeconds)
        drive.model.scheduleAlarm({alarmsFrom + t, DriveModel::OverCurrentBit, 3.0});
    TriggerSettings trigger;
    trigger.mode = TriggerMode::Continuous;
    int captures = 0, capturesCut = 0;
    QObject::connect(&window.monitor(), &LiveMonitor::captureCompleted,
                     [&](const std::shared_ptr<const Capture> &c) { ++(c->cutShort ? capturesCut : captures); });
    // When each capture's condition held, on the model's clock: an over-current that a
    // poll read without a capture near it is named at the end.
    std::vector<double> triggers;
    QObject::connect(&window.monitor(), &LiveMonitor::triggered,
                     [&](const Capture &) { triggers.push_back(drive.model.modelSeconds() - alarmsFrom); });
    // Which over-currents a poll read from the drive at all: a download writes the alarm
    // word, and one that comes within a trip clears it before the line is free for a poll.
    std::set<long> overCurrentsRead;
    auto readServedRequests = [&] {
        const long alarm = std::lround((drive.model.modelSeconds() - alarmsFrom) / AlarmEverySeconds);
        for (const ServedRequest &r : server.takeRequests()) {
            const bool replied = r.fault == ServerFault::None || r.fault == ServerFault::Split;
            if (r.function == FnReadHolding && replied && r.exception == 0 && r.address <= RegAlarm
                && RegAlarm < r.address + r.read.size() && (r.read[RegAlarm - r.address] & DriveModel::OverCurrentBit))
                overCurrentsRead.insert(alarm);
        }
    };

    QMap<QString, int> faults;
    QMap<QString, int> counts;
    int monitorRestarts = 0;
    int stuck = 0;
    QRandomGenerator random(1414);

    // Faults: now and then the next reply goes wrong.
    QTimer faulting;
    const ServerFault kinds[] = {ServerFault::NoReply, ServerFault::BadCrc, ServerFault::Split, ServerFault::Garbage};
    QObject::connect(&faulting, &QTimer::timeout, [&] {
        if (random.bounded(3) != 0)
            return;
        const ServerFault fault = kinds[random.bounded(4)];
        server.setFault(fault, 1);
        ++faults[QString::fromLatin1(faultName(fault))];
    });
    faulting.start(400);

    // The script: an edit, a download, a save, one every two seconds in turn.
    QTimer script;
    int step = 0;
    int pendingEdit = -1;        // the value of Vp whose acknowledgement is awaited
    int editsSent = 0, editsCommitted = 0;
    int downloadsStarted = 0, downloadsFinished = 0;
    int savesSent = 0, savesAcked = 0, savesTimedOut = 0, saveCallbacksTooMany = 0;
    int gaugeAtDownload = 0;
    auto checkEdit = [&] {
        if (pendingEdit >= 0 && session.image().word(RegSpeedGain) == pendingEdit)
            ++editsCommitted;
        pendingEdit = -1;
    };
    QObject::connect(&script, &QTimer::timeout, [&] {
        checkEdit();
        if (gaugeAtDownload >= 0 && downloadsStarted > downloadsFinished && window.form->gauge() == 100)
            ++downloadsFinished;
        switch (step++ % 3) {
        case 0: {
            const int value = 800 + random.bounded(200);
            window.control<QLineEdit>("Vp")->setText(QString::number(value));
            window.form->EntryKeyPress(windowField("Vp"), 13);
            pendingEdit = value;
            ++editsSent;
            break;
        }
        case 1:
            window.form->setGauge(0);
            window.form->Button11Click();
            ++downloadsStarted;
            break;
        default: {
            auto calls = std::make_shared<int>(0);
            const bool sent = session.saveEeprom([&, calls](bool acknowledged) {
                if (++*calls > 1)
                    ++saveCallbacksTooMany;
                else if (acknowledged)
                    ++savesAcked;
                else
                    ++savesTimedOut;
            });
            savesSent += sent ? 1 : 0;
            break;
        }
        }
    });
    script.start(2000);

    // The watch: the monitor keeps going, or is started again after ten misses.
    quint64 lastSamples = 0;
    int quietSeconds = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        LiveMonitor &monitor = window.monitor();
        if (!monitor.isRunning()) {
            ++counts[window.page->findChild<QLabel *>(QStringLiteral("MonitorStatus"))->text()];
            ++monitorRestarts;
            window.startFastest();
            monitor.armTrigger(trigger);
            return;
        }
        // Quiet while a user transaction runs (a download's watched read retries for
        // seconds) is waiting; quiet with nothing pending is stuck.
        const bool waiting = window.session().link().transactionPending();
        quietSeconds = monitor.samples() == lastSamples && !waiting ? quietSeconds + 1 : 0;
        readServedRequests();
        if (quietSeconds == 5)
            ++stuck;
        lastSamples = monitor.samples();
    });
    watch.start(1000);

    window.startFastest();
    window.monitor().armTrigger(trigger);
    runFor(10000);
    const long rssEarly = residentKb();
    const auto t0 = Clock::now();
    // Resident memory every five minutes: it grows until the plot, the frame log and the
    // kept captures are at their bounds, and is flat from then on.
    QTimer memory;
    QObject::connect(&memory, &QTimer::timeout, [&] {
        std::printf("  after %.0f min: resident %ld KiB, %llu samples, %zu captures kept\n",
                    (seconds(t0, Clock::now()) + 10) / 60, residentKb(),
                    (unsigned long long)window.monitor().samples(), window.monitor().captures().size());
        std::fflush(stdout);
    });
    memory.start(5 * 60000);
    runFor(std::max(0, int(minutes * 60000) - 10000));
    memory.stop();
    script.stop();
    faulting.stop();
    server.clearFault();
    runFor(3000); // the last action's answer
    checkEdit();
    if (downloadsStarted > downloadsFinished && window.form->gauge() == 100)
        ++downloadsFinished;
    watch.stop();
    const long rssEnd = residentKb();
    const double wall = seconds(t0, Clock::now()) + 13;
    LiveMonitor &monitor = window.monitor();
    const quint64 samples = monitor.samples();
    const quint64 missed = monitor.missed();
    const bool running = monitor.isRunning();
    const int alarms = int((drive.model.modelSeconds() - alarmsFrom - 3.5) / AlarmEverySeconds); // complete ones
    const std::size_t capturesKept = monitor.captures().size();
    window.stop();
    readServedRequests();
    // Each over-current a poll read gives one capture at it; one that no poll read gives
    // none; and no capture is without an over-current.
    int alarmsRead = 0, alarmsReadUncaught = 0, alarmsCaughtUnread = 0;
    for (int k = 1; k <= alarms; ++k) {
        const double at = k * AlarmEverySeconds;
        const bool read = overCurrentsRead.count(k) > 0;
        const auto caught = std::count_if(triggers.begin(), triggers.end(),
                                          [at](double t) { return t >= at && t < at + AlarmEverySeconds / 2; });
        alarmsRead += read ? 1 : 0;
        if (read && caught != 1) {
            ++alarmsReadUncaught;
            std::printf("  over-current at %.0f s: read by a poll, %d captures\n", at, int(caught));
        } else if (!read && caught > 0) {
            ++alarmsCaughtUnread;
            std::printf("  over-current at %.0f s: no poll read it, yet %d captures\n", at, int(caught));
        }
    }
    const auto strayCaptures = std::count_if(triggers.begin(), triggers.end(), [](double t) {
        const double intoCycle = std::fmod(t, AlarmEverySeconds);
        return t < AlarmEverySeconds || intoCycle >= AlarmEverySeconds / 2;
    });

    for (const QString &message : window.messages)
        ++counts[message];
    std::printf("monitor soak: %.1f minutes at 115200 baud (line pace), \"最快\", random faults\n", wall / 60);
    std::printf("  samples %llu (%.1f/s), missed %llu, monitor stopped and restarted %d times, stuck %d times\n",
                (unsigned long long)samples, double(samples) / wall, (unsigned long long)missed, monitorRestarts,
                stuck);
    std::printf("  faults injected:");
    for (auto it = faults.begin(); it != faults.end(); ++it)
        std::printf(" %s %d;", qPrintable(it.key()), it.value());
    std::printf("\n  edits sent %d, committed %d; downloads started %d, finished %d; saves sent %d, acknowledged %d, "
                "timed out %d, answered more than once %d\n",
                editsSent, editsCommitted, downloadsStarted, downloadsFinished, savesSent, savesAcked, savesTimedOut,
                saveCallbacksTooMany);
    std::printf("  trigger armed in \"连续\": over-currents %d (one every %.0f s), %d of them read by a poll (a "
                "download cleared the others first); captures %d complete, %d cut short by a stop, %d without an "
                "over-current; %zu kept in memory\n",
                alarms, AlarmEverySeconds, alarmsRead, captures, capturesCut, int(strayCaptures), capturesKept);
    std::printf("  messages and stop reasons:");
    for (auto it = counts.begin(); it != counts.end(); ++it)
        std::printf(" \"%s\" %d;", qPrintable(it.key().isEmpty() ? QStringLiteral("(none)") : it.key()), it.value());
    std::printf("\n  resident memory %ld KiB after 10 s, %ld KiB at the end (growth %.2f MiB)\n", rssEarly, rssEnd,
                double(rssEnd - rssEarly) / 1024);
    // A save whose answer a later request took over never calls back (by design), so
    // fewer answers than saves is no fault; more is.
    const bool ok = running && stuck == 0 && saveCallbacksTooMany == 0 && savesAcked + savesTimedOut <= savesSent
        && alarmsReadUncaught == 0 && alarmsCaughtUnread == 0 && strayCaptures == 0;
    std::printf("  %s\n", ok ? "no crash, no stuck state, no save answered twice, one capture per over-current read"
                             : "PROBLEM: see the counts above");
    server.stop();
    return ok ? 0 : 1;
}
