#pragma once
// The command line: a command, its arguments and the options, checked before anything
// is opened or sent. Options take their value as the next argument or after '='
// (--port=ttyUSB0); "--" ends the options.
#include "cli/CliCommands.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <stdexcept>

// The rates the window offers (ComboBox2), in its order.
constexpr std::array<quint32, 9> WindowBaudRates = {1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200};

// The longest run a QTimer can time: its interval is an int of milliseconds.
constexpr double MaxSeconds = 2147483;
// The monitor's periods beside 0 (as fast as the line allows), as the window offers them.
constexpr int MinPeriodMs = 10;
constexpr int MaxPeriodMs = 1000;

// Bad usage: the message says what is wrong.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

struct CliOptions {
    QString command;       // empty with --help or --version alone
    QStringList arguments; // the command's own: a file, NAME=VALUE pairs, names
    bool help = false;
    bool version = false;

    QString port;
    quint32 baud = 9600;
    QList<int> slaves{1};
    double timeoutScale = 1;
    int retries = -1;   // the full read's repeats; -1: the window's
    QString language;   // "zh" or "en"; empty: from the environment
    bool json = false;
    bool quiet = false;

    QString output;  // read -o
    bool verify = false;
    bool saveEeprom = false;
    bool dryRun = false;
    bool all = false;
    bool list = false;  // set --list
    QString csv;     // compare, monitor
    int from = 1;    // scan
    int to = 247;
    double seconds = 0; // monitor
    int periodMs = 0;
    QDateTime since;    // journal: only changes from then on, when valid
    // tune: the target (riseMs 0: not given), the working point, the step, the runs.
    int riseMs = 0;
    int overshootPercent = 5;
    int speedRpm = 500;
    int stepRpm = 200;
    int runs = 8;
    bool apply = false;
    // freq: the band (toHz 0: a fifth of what the line carries at --baud), the points,
    // the sine around its mean.
    double fromHz = 0.5;
    double toHz = 0;
    int points = 12;
    int meanRpm = 1000;
    int amplitudeRpm = 50;

    // The value the command line gives an option that names a file it writes.
    QString outputOf(const QString &option) const { return option == QLatin1String("-o") ? output : csv; }
};

// "1,3,5-8": the addresses in the order given, each once, all within 1..247.
QList<int> parseSlaveList(const QString &text);

// The value of --lang among the arguments ("zh", "en"), before anything else is
// parsed: the usage errors speak the language asked for. Empty when not given.
QString languageArgument(const QStringList &arguments);

// Throws UsageError.
CliOptions parseCommandLine(const QStringList &arguments);

// The program's usage, or a command's with its options.
QString usageText(const QString &command = {});
