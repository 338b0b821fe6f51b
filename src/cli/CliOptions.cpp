#include "cli/CliOptions.h"

#include "link/ModbusLink.h"

#include <algorithm>

namespace {

struct Command {
    const char *name;
    const char *synopsis;
    const char *summary;
    QStringList options;  // the command's own, besides the common ones
    int minArguments;
    int maxArguments;     // -1: any number
    bool needsPort;
};

const QList<Command> &commands()
{
    static const QList<Command> table = {
        {"ports", "ports", "List the serial ports as the window lists them, with their descriptions.", {}, 0, 0,
         false},
        {"scan", "scan [--from A] [--to B]",
         "Read the identity word at every address of the range and list the drives that answer.",
         {QStringLiteral("--from"), QStringLiteral("--to")}, 0, 0, true},
        {"read", "read [-o FILE.esp]",
         "Read every parameter and print it as the window shows it; -o saves the parameter file.",
         {QStringLiteral("-o")}, 0, 0, true},
        {"download", "download FILE.esp [--verify] [--save-eeprom]",
         "Download a parameter file as the window does; --verify compares what the drive holds\n"
         "afterwards, --save-eeprom saves to EEPROM after a verified download.",
         {QStringLiteral("--verify"), QStringLiteral("--save-eeprom")}, 1, 1, true},
        {"compare", "compare FILE.esp [--all] [--csv OUT]",
         "Compare a parameter file with the drive; prints the differing settings (all rows with\n"
         "--all); --csv writes the comparison. Exit status 1 when they differ.",
         {QStringLiteral("--all"), QStringLiteral("--csv")}, 1, 1, true},
        {"monitor", "monitor --seconds S [--period MS] --csv OUT",
         "Record the live values to a CSV file for S seconds, or until Ctrl+C.",
         {QStringLiteral("--seconds"), QStringLiteral("--period"), QStringLiteral("--csv")}, 0, 0, true},
        {"save-eeprom", "save-eeprom", "Save the drive's parameters to its EEPROM.", {}, 0, 0, true},
        {"enable", "enable", "Software enable (clears the alarms too).", {}, 0, 0, true},
        {"disable", "disable", "Software disable.", {}, 0, 0, true},
        {"clear-alarms", "clear-alarms", "Clear the drive's alarms.", {}, 0, 0, true},
        {"journal", "journal [--since DATE] [--all]",
         "Print the change journal of the drive at --port and --slave, newest first: every\n"
         "parameter write a drive acknowledged, with the value before and after and its source\n"
         "(--all: every drive's; --since 2026-12-16 or 2026-12-16T08:30: from then on).",
         {QStringLiteral("--since"), QStringLiteral("--all")}, 0, 0, false},
        {"set", "set NAME=VALUE ...",
         "Write parameters by the window's caption or field name (Vp=800), with the window's\n"
         "conversions and limits, then read them back.",
         {}, 1, -1, true},
    };
    return table;
}

const Command *findCommand(const QString &name)
{
    for (const Command &command : commands())
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

// Options of every command, and whether each takes a value.
const QStringList CommonWithValue = {QStringLiteral("--port"), QStringLiteral("--baud"), QStringLiteral("--slave"),
                                     QStringLiteral("--timeout-scale")};
const QStringList CommonFlags = {QStringLiteral("--json"), QStringLiteral("--quiet"), QStringLiteral("--help"),
                                 QStringLiteral("-h"), QStringLiteral("--version")};
const QStringList OwnWithValue = {QStringLiteral("-o"), QStringLiteral("--csv"), QStringLiteral("--from"),
                                  QStringLiteral("--to"), QStringLiteral("--seconds"), QStringLiteral("--period"),
                                  QStringLiteral("--since")};

int toInt(const QString &option, const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < low || value > high)
        throw UsageError(QStringLiteral("%1: '%2' is not a number from %3 to %4").arg(option, text).arg(low).arg(high));
    return value;
}

double toDouble(const QString &option, const QString &text, double low, double high)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < low || value > high)
        throw UsageError(QStringLiteral("%1: '%2' is not a number from %3 to %4").arg(option, text).arg(low).arg(high));
    return value;
}

} // namespace

QList<int> parseSlaveList(const QString &text)
{
    QList<int> slaves;
    const QString option = QStringLiteral("--slave");
    for (const QString &item : text.split(QLatin1Char(','))) {
        const int dash = item.indexOf(QLatin1Char('-'), 1);
        const int low = toInt(option, dash < 0 ? item : item.left(dash), MinSlaveAddress, MaxSlaveAddress);
        const int high = dash < 0 ? low : toInt(option, item.mid(dash + 1), low, MaxSlaveAddress);
        for (int n = low; n <= high; ++n)
            if (!slaves.contains(n))
                slaves << n;
    }
    return slaves;
}

CliOptions parseCommandLine(const QStringList &arguments)
{
    CliOptions options;
    bool portGiven = false;
    QStringList own; // the command's options as given, checked once the command is known
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        const bool takesValue = CommonWithValue.contains(arg) || OwnWithValue.contains(arg);
        if (takesValue && i + 1 >= arguments.size())
            throw UsageError(QStringLiteral("%1 needs a value").arg(arg));
        const QString value = takesValue ? arguments[++i] : QString();
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
        } else if (arg == QLatin1String("--version")) {
            options.version = true;
        } else if (arg == QLatin1String("--json")) {
            options.json = true;
        } else if (arg == QLatin1String("--quiet")) {
            options.quiet = true;
        } else if (arg == QLatin1String("--port")) {
            options.port = value;
            portGiven = !value.isEmpty();
        } else if (arg == QLatin1String("--baud")) {
            const quint32 baud = value.toUInt();
            if (std::find(WindowBaudRates.begin(), WindowBaudRates.end(), baud) == WindowBaudRates.end())
                throw UsageError(QStringLiteral("--baud: '%1' is not one of 1200, 2400, 4800, 9600, 19200, 38400, "
                                                "56000, 57600, 115200").arg(value));
            options.baud = baud;
        } else if (arg == QLatin1String("--slave")) {
            options.slaves = parseSlaveList(value);
        } else if (arg == QLatin1String("--timeout-scale")) {
            options.timeoutScale = toDouble(arg, value, 0.1, 100);
        } else if (arg == QLatin1String("-o")) {
            options.output = value;
        } else if (arg == QLatin1String("--csv")) {
            options.csv = value;
        } else if (arg == QLatin1String("--from")) {
            options.from = toInt(arg, value, MinSlaveAddress, MaxSlaveAddress);
        } else if (arg == QLatin1String("--to")) {
            options.to = toInt(arg, value, MinSlaveAddress, MaxSlaveAddress);
        } else if (arg == QLatin1String("--seconds")) {
            options.seconds = toDouble(arg, value, 0.1, 366 * 86400.0);
        } else if (arg == QLatin1String("--period")) {
            options.periodMs = toInt(arg, value, 0, 3600000);
        } else if (arg == QLatin1String("--since")) {
            // A day means its start, in local time as the journal's table shows times.
            options.since = QDateTime::fromString(value, Qt::ISODate);
            if (!options.since.isValid())
                options.since = QDate::fromString(value, Qt::ISODate).startOfDay();
            if (!options.since.isValid())
                throw UsageError(QStringLiteral("--since: '%1' is not a date such as 2026-12-16 or 2026-12-16T08:30").arg(value));
        } else if (arg == QLatin1String("--verify")) {
            options.verify = true;
        } else if (arg == QLatin1String("--save-eeprom")) {
            options.saveEeprom = true;
        } else if (arg == QLatin1String("--all")) {
            options.all = true;
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            throw UsageError(QStringLiteral("unknown option %1").arg(arg));
        } else if (options.command.isEmpty()) {
            options.command = arg;
            continue;
        } else {
            options.arguments << arg;
            continue;
        }
        if (!CommonWithValue.contains(arg) && !CommonFlags.contains(arg))
            own << arg;
    }
    if (options.version && options.command.isEmpty())
        return options;
    if (options.command.isEmpty()) {
        if (options.help)
            return options;
        throw UsageError(QStringLiteral("no command given"));
    }
    const Command *command = findCommand(options.command);
    if (!command)
        throw UsageError(QStringLiteral("unknown command '%1'").arg(options.command));
    if (options.help)
        return options;
    for (const QString &option : own)
        if (!command->options.contains(option))
            throw UsageError(QStringLiteral("%1 takes no option %2").arg(options.command, option));
    const int n = int(options.arguments.size());
    if (n < command->minArguments || (command->maxArguments >= 0 && n > command->maxArguments))
        throw UsageError(QStringLiteral("usage: espconfig-cli %1").arg(QLatin1String(command->synopsis)));
    if (command->needsPort && !portGiven)
        throw UsageError(QStringLiteral("%1 needs --port PATH|SIM").arg(options.command));
    if (options.command == QLatin1String("journal") && !options.all && !portGiven)
        throw UsageError(QStringLiteral("journal needs --port PATH|SIM, or --all"));
    if (options.from > options.to)
        throw UsageError(QStringLiteral("--from %1 is above --to %2").arg(options.from).arg(options.to));
    if (options.command == QLatin1String("monitor") && (options.seconds <= 0 || options.csv.isEmpty()))
        throw UsageError(QStringLiteral("usage: espconfig-cli monitor --seconds S [--period MS] --csv OUT"));
    if (options.command == QLatin1String("set")) {
        for (const QString &pair : options.arguments)
            if (pair.indexOf(QLatin1Char('=')) < 1)
                throw UsageError(QStringLiteral("set: '%1' is not NAME=VALUE").arg(pair));
    }
    return options;
}

QString usageText(const QString &name)
{
    const QString common = QStringLiteral(
        "Options of every command:\n"
        "  --port PATH|SIM      the serial port (SIM: the built-in simulated drive)\n"
        "  --baud N             1200 2400 4800 9600 19200 38400 56000 57600 115200 (default 9600)\n"
        "  --slave N|LIST       the drive's address 1..247, or a list such as 1,3,5-8 (default 1)\n"
        "  --timeout-scale F    stretch the reply timeouts for slow converters (default 1)\n"
        "  --json               one JSON object per drive on standard output\n"
        "  --quiet              no progress and no text results; messages still go to standard error\n"
        "\n"
        "Exit status: 0 success (compare: no difference), 1 the drive differs or refused,\n"
        "2 usage or file error, 3 port cannot be opened, 4 no reply or a garbled reply.\n"
        "With a list of drives, the worst status of all; every drive is tried.\n");
    if (const Command *command = findCommand(name))
        return QStringLiteral("Usage: espconfig-cli %1 [options]\n%2\n\n%3")
            .arg(QLatin1String(command->synopsis), QLatin1String(command->summary), common);
    QString text = QStringLiteral("Usage: espconfig-cli COMMAND [options]\n"
                                  "The motor drive from a terminal or a script. Commands:\n");
    for (const Command &command : commands())
        text += QStringLiteral("  %1\n").arg(QLatin1String(command.synopsis));
    return text + QStringLiteral("\n'espconfig-cli COMMAND --help' describes a command.\n\n") + common;
}
