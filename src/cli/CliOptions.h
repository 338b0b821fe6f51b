#pragma once
// The command line: a command, its arguments and the options, checked before anything
// is opened or sent.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <stdexcept>

// The rates the window offers (ComboBox2), in its order.
constexpr std::array<quint32, 9> WindowBaudRates = {1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200};

// Bad usage: the message says what is wrong.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

struct CliOptions {
    QString command;       // empty with --help or --version alone
    QStringList arguments; // the command's own: a file, NAME=VALUE pairs
    bool help = false;
    bool version = false;

    QString port;
    quint32 baud = 9600;
    QList<int> slaves{1};
    double timeoutScale = 1;
    bool json = false;
    bool quiet = false;

    QString output;  // read -o
    bool verify = false;
    bool saveEeprom = false;
    bool all = false;
    QString csv;     // compare, monitor
    int from = 1;    // scan
    int to = 247;
    double seconds = 0; // monitor
    int periodMs = 0;
    QDateTime since;    // journal: only changes from then on, when valid
};

// "1,3,5-8": the addresses in the order given, each once, all within 1..247.
QList<int> parseSlaveList(const QString &text);

// Throws UsageError.
CliOptions parseCommandLine(const QStringList &arguments);

// The program's usage, or a command's with its options.
QString usageText(const QString &command = {});
