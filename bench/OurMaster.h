#pragma once
// The program's own master as the engineer runs it: the main window (shown on the
// offscreen platform), its QSerialPort, its QTimer watchdog, the Qt event loop, the
// link's continuations and the download chain.
#include "BenchPrompts.h"
#include "app/TForm1.h"
#include "journal/Journal.h"

#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class DriveSession;
class QEventLoop;

// The main window with a count of the full reads it has displayed, so a run of the
// event loop can end exactly when the display is done.
class BenchWindow final : public TForm1 {
public:
    BenchWindow(DriveSession &session, Prompts &prompts, TForm1Options options);

    int fullReadsDisplayed = 0;
    QEventLoop *waiting = nullptr;
    std::chrono::steady_clock::time_point filledAt; // the image filled, display not begun
};

class OurMaster {
public:
    // The window records into a change journal on disk, as the program does: in a
    // fresh folder in the home directory, the file system of the user's own journal.
    explicit OurMaster(const QString &iniPath);
    ~OurMaster();

    // Opens the serial port on the device directly (no wake-up sequence).
    void open(const QString &device);
    // Runs the event loop for a while: what the last sequence left to do (repaints)
    // is done before the next one is timed, as in a window idle between clicks.
    void idle(int ms);
    void close();

    // Each returns the microseconds from the first request to the window showing the
    // result, or a negative number when the sequence did not finish.
    // The watched full read of 0x8000..0x8036, acknowledged by the gauge.
    double fullRead();
    // Seed read, 35 writes and the final full read of the loaded parameter file.
    double download(const QString &parameterFile);

    // Of the last sequence: microseconds from the first request to the full image,
    // before the display began.
    double lastFilledUs = 0;
    // Of the last sequence: CPU microseconds the window spent after the display on
    // what it leaves for later (painting the changed controls, the frame log).
    double lastAfterwardCpuUs = 0;

    // Microseconds per ServoPrarDisplay call on the current image, each call timed.
    std::vector<double> displayFill(int calls, bool changeValues);

    BenchWindow &window() { return *window_; }
    const Journal &journal() const { return journal_; }
    BenchPrompts prompts;
    // Messages the window would have shown in a box.
    QStringList &messages = prompts.messages;

private:
    // Sends the first request of a sequence and runs the event loop until the next
    // full read has been displayed.
    double timeUntilDisplayed(const std::function<void()> &firstRequest);

    QTemporaryDir journalDir_;
    Journal journal_;
    std::unique_ptr<DriveSession> session_;
    std::unique_ptr<BenchWindow> window_;
};
