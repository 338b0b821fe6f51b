#include "OurMaster.h"

#include "app/FrameLog.h"
#include "app/Gauge.h"
#include "app/ProgramSetup.h"
#include "commands/ParameterFile.h"
#include "params/ReadBack.h"
#include "session/DriveSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <stdexcept>
#include <time.h>

namespace {
using Clock = std::chrono::steady_clock;

double microseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// A sequence that has not finished by then has lost a reply.
constexpr int GiveUpMs = 5000;

double threadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}
} // namespace

BenchWindow::BenchWindow(DriveSession &s, Prompts &prompts, TForm1Options options)
    : TForm1(s, prompts, std::move(options))
{
    // The clock stops around the window's own display: the image filled before it,
    // the controls holding the new values after it.
    QObject::disconnect(&s, &DriveSession::fullReadApplied, this, &TForm1::ServoPrarDisplay);
    QObject::connect(&s, &DriveSession::fullReadApplied, this, [this] { filledAt = Clock::now(); });
    QObject::connect(&s, &DriveSession::fullReadApplied, this, &TForm1::ServoPrarDisplay);
    QObject::connect(&s, &DriveSession::fullReadApplied, this, [this] {
        ++fullReadsDisplayed;
        // The loop ends when this receive event has been handled, acknowledgement included.
        if (waiting)
            waiting->quit();
    });
}

OurMaster::OurMaster(const QString &iniPath)
    : journalDir_(QDir::homePath() + QStringLiteral("/.espconfig-bench-XXXXXX"))
{
    TForm1Options options;
    options.iniPath = iniPath;
    options.portCandidates = [] { return QStringList(); };
    if (!journal_.open(journalDir_.filePath(QStringLiteral("journal.sqlite"))))
        throw std::runtime_error("change journal: " + journal_.failure().toStdString());
    session_ = makeProgramSession();
    session_->setJournal(&journal_);
    window_ = std::make_unique<BenchWindow>(*session_, prompts, options);
    window_->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("1"));
    window_->show();
    QCoreApplication::processEvents();
}

OurMaster::~OurMaster()
{
    close();
    window_.reset(); // before the session it shows
    session_.reset(); // before the journal it records into
}

void OurMaster::open(const QString &device)
{
    SerialPort &port = window_->session().port();
    port.setCommName(device);
    port.setBaudRate(9600);
    port.startComm();
}

void OurMaster::idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void OurMaster::close() { window_->session().port().stopComm(); }

double OurMaster::timeUntilDisplayed(const std::function<void()> &firstRequest)
{
    QEventLoop loop;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    giveUp.start(GiveUpMs);
    const int before = window_->fullReadsDisplayed;
    window_->waiting = &loop;

    const auto start = Clock::now();
    firstRequest();
    if (window_->fullReadsDisplayed == before)
        loop.exec();
    const auto end = Clock::now();

    window_->waiting = nullptr;
    if (window_->fullReadsDisplayed == before)
        return -1;
    lastFilledUs = microseconds(start, window_->filledAt);

    // What the window does once the sequence is over: the gauge's next frame, the
    // frame log's flush and the painting of everything changed.
    const double cpuBefore = threadCpuMicroseconds();
    idle(FrameLog::FlushDelayMs + 2 * Gauge::FrameMs);
    lastAfterwardCpuUs = threadCpuMicroseconds() - cpuBefore;
    return microseconds(start, end);
}

double OurMaster::fullRead()
{
    ModbusLink &link = window_->session().link();
    const double us = timeUntilDisplayed([&link] { link.watchedFullRead(50, link.GaugeFull); });
    return window_->gauge() == 100 ? us : -1;
}

double OurMaster::download(const QString &parameterFile)
{
    // The file loaded, then the download; its acknowledged writes go to the journal.
    // (The port is opened on the device directly, so the session's own opening checks
    // are left out.)
    DriveSession &session = window_->session();
    if (!session.loadParameterFile(parameterFile))
        throw std::runtime_error("cannot load " + parameterFile.toStdString());
    const double us = timeUntilDisplayed([&session] { session.download().start(); });
    return session.download().DownloadPosition() == DownloadRows ? us : -1;
}

std::vector<double> OurMaster::displayFill(int calls, bool changeValues)
{
    // The second image differs in every value the display shows as a number, so
    // every such control gets a new text on every call.
    ParameterImage &image = window_->session().image();
    const ParameterImage first = image;
    ParameterImage second = first;
    for (const WindowField &row : WindowFields) {
        switch (row.kind) {
        case ValueKind::Integer:
        case ValueKind::Hundredths:
        case ValueKind::SignedHundredths:
        case ValueKind::Speed:
        case ValueKind::Duty:
            second.setWord(row.reg, static_cast<quint16>(first.word(row.reg) + 1));
            break;
        default:
            break;
        }
    }

    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(calls));
    for (int i = 0; i < calls; ++i) {
        image = changeValues && (i & 1) ? second : first;
        // The window has painted what the last call changed, as between two reads.
        idle(2 * Gauge::FrameMs);
        const auto start = Clock::now();
        window_->ServoPrarDisplay();
        samples.push_back(microseconds(start, Clock::now()));
    }
    image = first;
    window_->ServoPrarDisplay();
    return samples;
}
