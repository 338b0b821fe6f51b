/*
 * Turns the argument list into a checked CliOptions or throws UsageError with the text to show.
 * parseCommandLine goes once over the arguments and stores values as it meets them, then looks up
 * the command and applies the checks that depend on it: accepted options, number of arguments,
 * port, and ranges that differ between commands. The option tables decide how a word is read
 * during that first pass. The number helpers throw on bad input, so their callers get a usable
 * value or none. languageArgument works apart from the parser, and usageText builds the help from
 * the command descriptions.
 */
#include "cli/CliOptions.h"

#include "link/ModbusLink.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

struct OptionText {
    Q_DECLARE_TR_FUNCTIONS(CliOptions)
};

// Runs while the tables below are initialised at program start, so takesValue and parseCommandLine
// must not be called from another file's static initialiser: the lists could still be empty.
QString s(const char *text) { return QString::fromUtf8(text); }

// Options of every command, and whether each takes a value.
const QStringList CommonWithValue = {s("--port"), s("--baud"), s("--slave"), s("--timeout-scale"), s("--retries"),
                                     s("--lang")};
// Kept apart from the command's own flags because parseCommandLine never checks a common option
// against command->options.
const QStringList CommonFlags = {s("--json"), s("--quiet"), s("--help"), s("-h"), s("--version")};
// Being listed here only settles that the option is known and takes a value. Whether a command
// accepts it is decided later by command->options, and its value is stored by the option's branch
// in parseCommandLine, so a new option needs all three.
const QStringList OwnWithValue = {s("-o"),        s("--csv"),       s("--from"),   s("--to"),     s("--seconds"),
                                  s("--period"),  s("--since"),     s("--rise"),   s("--overshoot"), s("--speed"),
                                  s("--step"),    s("--runs"),      s("--points"), s("--mean"),   s("--amplitude")};
const QStringList OwnFlags = {s("--verify"), s("--save-eeprom"), s("--dry-run"), s("--all"), s("--list"), s("--apply")};

// Decides whether the parser consumes the following argument, so an option missing from both lists
// would leave its value behind as a command or an argument.
bool takesValue(const QString &option) { return CommonWithValue.contains(option) || OwnWithValue.contains(option); }

// Digits only: no sign, no spaces, no base prefix. A script's typo ("+9600", " 1")
// is refused rather than read some way of its own.
bool digits(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+$"));
    return pattern.match(text).hasMatch();
}

// Parses a whole number between low and high, both included, or throws a UsageError that names the
// option, the text and the range.
int toInt(const QString &option, const QString &text, int low, int high)
{
    // Nine characters hold at most 999999999, which fits an int, so the conversion cannot
    // overflow. Leading zeros count too: "0000000001" has ten characters and is refused.
    bool ok = digits(text) && text.size() <= 9;
    const int value = ok ? text.toInt(&ok, 10) : 0;
    if (!ok || value < low || value > high)
        throw UsageError(OptionText::tr("%1：'%2' 不是 %3 到 %4 之间的整数").arg(option, text).arg(low).arg(high));
    return value;
}

double toDouble(const QString &option, const QString &text, double low, double high)
{
    // A decimal number: "nan", "inf" and exponents are no number of seconds or scale.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    // Accepts "5", "5.", "0.5" and ".5"; refuses ".", "-1" and "1e3".
    bool ok = pattern.match(text).hasMatch();
    const double value = ok ? text.toDouble(&ok) : 0;
    // The pattern sets no length limit, so a run of hundreds of digits can exceed what a double
    // holds; the ok and isfinite tests refuse it before the range is looked at.
    if (!ok || !std::isfinite(value) || value < low || value > high)
        throw UsageError(OptionText::tr("%1：'%2' 不是 %3 到 %4 之间的数").arg(option, text).arg(low).arg(high));
    return value;
}

// A whole number with an optional minus sign (--mean=-500, --step=-200).
int toSignedInt(const QString &option, const QString &text, int low, int high)
{
    // The sign is taken off first so that the rest can go through the same digits test: "--5"
    // leaves "-5" and is refused, and so is a lone "-", which leaves nothing.
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString magnitude = negative ? text.mid(1) : text;
    // The nine-character limit applies to the magnitude alone, so "-100000" is measured as six
    // digits, and negating the result stays within an int.
    bool ok = digits(magnitude) && magnitude.size() <= 9;
    const int value = ok ? (negative ? -1 : 1) * magnitude.toInt(&ok, 10) : 0;
    if (!ok || value < low || value > high)
        throw UsageError(OptionText::tr("%1：'%2' 不是 %3 到 %4 之间的整数").arg(option, text).arg(low).arg(high));
    return value;
}

// The band of a frequency response, in Hz.
constexpr double MinHz = 0.01;
constexpr double MaxHz = 1000;

} // namespace

// Expands the list item by item and throws on the first bad one. "3,1-4" gives 3, 1, 2, 4: the
// order is that of first mention and a repeated address is dropped, so no drive is run twice.
QList<int> parseSlaveList(const QString &text)
{
    QList<int> slaves;
    const QString option = QStringLiteral("--slave");
    for (const QString &item : text.split(QLatin1Char(','))) {
        // The search starts at the second character, so a leading minus is not taken for a range:
        // "-5" goes to toInt whole and is refused there. An empty item, as in "1,,3", is refused
        // the same way.
        const int dash = int(item.indexOf(QLatin1Char('-'), 1));
        const int low = toInt(option, dash < 0 ? item : item.left(dash), MinSlaveAddress, MaxSlaveAddress);
        // The lower end serves as the least value allowed for the upper one, so "8-5" is refused
        // and does not become an empty range, while "5-5" gives one address.
        const int high = dash < 0 ? low : toInt(option, item.mid(dash + 1), low, MaxSlaveAddress);
        for (int n = low; n <= high; ++n)
            if (!slaves.contains(n))
                slaves << n;
    }
    return slaves;
}

QString languageArgument(const QStringList &arguments)
{
    // The value is returned unchecked; parseCommandLine is what refuses anything but zh and en. A
    // trailing --lang without a value gives an empty string here and a UsageError there.
    for (int i = 0; i < arguments.size(); ++i) {
        // What follows "--" is arguments, not options, so a "--lang" there must not choose the
        // language. The parser ends its options at the same word.
        if (arguments[i] == QLatin1String("--"))
            break;
        if (arguments[i] == QLatin1String("--lang") && i + 1 < arguments.size())
            return arguments[i + 1];
        // "--lang=" is seven characters long, so mid(7) is what follows the equals sign.
        if (arguments[i].startsWith(QLatin1String("--lang=")))
            return arguments[i].mid(7);
    }
    return {};
}

// Value errors and unknown options are thrown during the pass over the arguments, before the
// command is known, and so even with --help. When an option is repeated the later value replaces
// the earlier one, for --slave as well: the lists are not joined.
CliOptions parseCommandLine(const QStringList &arguments)
{
    CliOptions options;
    bool portGiven = false;
    // Set by "--"; from then on a word that begins with a minus counts as the command or an
    // argument.
    bool optionsEnded = false;
    QStringList own; // the command's options as given, checked once the command is known
    // --from and --to are addresses to scan, frequencies to freq: read once the
    // command is known.
    QString fromText, toText;
    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        // A lone "-" has one character and counts as an ordinary word, not an option.
        const bool isOption = !optionsEnded && arg.startsWith(QLatin1Char('-')) && arg.size() > 1;
        if (!isOption) {
            // The first word that is no option is the command wherever it stands, so options may
            // come before it: "--port SIM read" names the command read.
            if (options.command.isEmpty())
                options.command = arg;
            else
                options.arguments << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // --option=value
        QString value;
        bool valueGiven = false;
        // Only the long form is split. "-o=file" stays whole, matches no table and is refused as
        // unknown.
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            // Section 1 onwards keeps later equals signs: "--port=a=b" gives the value "a=b". The
            // value is cut out before arg is shortened to its name, since both come from the same
            // string.
            value = arg.section(QLatin1Char('='), 1);
            arg = arg.section(QLatin1Char('='), 0, 0);
            valueGiven = true;
        }
        const bool known = takesValue(arg) || CommonFlags.contains(arg) || OwnFlags.contains(arg);
        if (!known)
            throw UsageError(OptionText::tr("未知选项 %1").arg(arg));
        if (takesValue(arg)) {
            if (!valueGiven) {
                // The next argument, unless it is another option: "--port --json"
                // names no port.
                if (i + 1 >= arguments.size() || (arguments[i + 1].startsWith(QLatin1Char('-')) && arguments[i + 1].size() > 1))
                    throw UsageError(OptionText::tr("%1 需要一个值").arg(arg));
                // Advancing i keeps the loop from reading the value again as a command or
                // argument. A negative number never arrives this way, because a word like "-500"
                // is taken for an option above; it has to be written --mean=-500.
                value = arguments[++i];
            }
            // Refusing an empty value, as in "--csv=", lets later code read an empty string as
            // "not given", which the checks on fromText, toText and csv depend on.
            if (value.isEmpty())
                throw UsageError(OptionText::tr("%1 需要一个值").arg(arg));
        } else if (valueGiven) {
            throw UsageError(OptionText::tr("%1 不带值").arg(arg));
        }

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
            portGiven = true;
        } else if (arg == QLatin1String("--baud")) {
            // Zero marks text that is no number. It is not among WindowBaudRates, so malformed
            // text and an unlisted rate end in the same message. That message and the usage text
            // spell the rates out and must be changed together with the array.
            const quint32 baud = digits(value) && value.size() <= 9 ? value.toUInt() : 0;
            if (std::find(WindowBaudRates.begin(), WindowBaudRates.end(), baud) == WindowBaudRates.end())
                throw UsageError(OptionText::tr("--baud：'%1' 不是 1200、2400、4800、9600、19200、38400、56000、"
                                                "57600、115200 之一").arg(value));
            options.baud = baud;
        } else if (arg == QLatin1String("--slave")) {
            options.slaves = parseSlaveList(value);
        } else if (arg == QLatin1String("--timeout-scale")) {
            options.timeoutScale = toDouble(arg, value, 0.1, 100);
        } else if (arg == QLatin1String("--retries")) {
            options.retries = toInt(arg, value, 0, 1000);
        } else if (arg == QLatin1String("--lang")) {
            if (value != QLatin1String("zh") && value != QLatin1String("en"))
                throw UsageError(OptionText::tr("--lang：'%1' 不是 zh 或 en").arg(value));
            options.language = value;
        } else if (arg == QLatin1String("-o")) {
            options.output = value;
        } else if (arg == QLatin1String("--csv")) {
            options.csv = value;
        } else if (arg == QLatin1String("--from")) {
            // Text only for now: 300 is a valid frequency but no slave address, and the command
            // may come later on the line.
            fromText = value;
        } else if (arg == QLatin1String("--to")) {
            toText = value;
        } else if (arg == QLatin1String("--points")) {
            options.points = toInt(arg, value, 3, 40);
        } else if (arg == QLatin1String("--mean")) {
            options.meanRpm = toSignedInt(arg, value, -100000, 100000);
        } else if (arg == QLatin1String("--amplitude")) {
            options.amplitudeRpm = toInt(arg, value, 1, 100000);
        } else if (arg == QLatin1String("--seconds")) {
            // monitorCommand turns the seconds into milliseconds for a QTimer. At the upper limit,
            // 2147483 x 1000 = 2147483000 still fits an int.
            options.seconds = toDouble(arg, value, 0.1, MaxSeconds);
        } else if (arg == QLatin1String("--period")) {
            options.periodMs = toInt(arg, value, 0, MaxPeriodMs);
            // toInt has let 0 to 1000 through, so this closes the gap between 0 and the shortest
            // period: 5 is refused, 0 and 10 pass.
            if (options.periodMs != 0 && options.periodMs < MinPeriodMs)
                throw UsageError(OptionText::tr("--period：'%1' 不是 0（尽快）或 %2 到 %3 之间的整数")
                                     .arg(value).arg(MinPeriodMs).arg(MaxPeriodMs));
        } else if (arg == QLatin1String("--since")) {
            // A day means its start, in local time as the journal's table shows times.
            options.since = QDateTime::fromString(value, Qt::ISODate);
            // Text that is no date either gives an invalid QDate, whose startOfDay is invalid too,
            // so the one check that follows catches both failures.
            if (!options.since.isValid())
                options.since = QDate::fromString(value, Qt::ISODate).startOfDay();
            if (!options.since.isValid())
                throw UsageError(OptionText::tr("--since：'%1' 不是 2026-12-16 或 2026-12-16T08:30 这样的日期").arg(value));
        } else if (arg == QLatin1String("--rise")) {
            // The least value is 10, which leaves 0 free to mean "not given"; the check for tune
            // further down relies on that.
            options.riseMs = toInt(arg, value, 10, 2000);
        } else if (arg == QLatin1String("--overshoot")) {
            options.overshootPercent = toInt(arg, value, 0, 30);
        } else if (arg == QLatin1String("--speed")) {
            options.speedRpm = toSignedInt(arg, value, -100000, 100000);
        } else if (arg == QLatin1String("--step")) {
            options.stepRpm = toSignedInt(arg, value, -100000, 100000);
            if (options.stepRpm == 0)
                throw UsageError(OptionText::tr("--step：阶跃不能为 0"));
        } else if (arg == QLatin1String("--runs")) {
            options.runs = toInt(arg, value, 2, 20);
        } else if (arg == QLatin1String("--apply")) {
            options.apply = true;
        } else if (arg == QLatin1String("--verify")) {
            options.verify = true;
        } else if (arg == QLatin1String("--save-eeprom")) {
            options.saveEeprom = true;
        } else if (arg == QLatin1String("--dry-run")) {
            options.dryRun = true;
        } else if (arg == QLatin1String("--all")) {
            options.all = true;
        } else if (arg == QLatin1String("--list")) {
            options.list = true;
        }
        // By now arg is the bare name, without "=value", so it can be compared with the names in
        // command->options.
        if (!CommonWithValue.contains(arg) && !CommonFlags.contains(arg))
            own << arg;
    }
    // With a command named, --version does not end the parsing here; the command is looked up and
    // checked as usual.
    if (options.version && options.command.isEmpty())
        return options;
    if (options.command.isEmpty()) {
        if (options.help)
            return options;
        throw UsageError(OptionText::tr("未给出命令"));
    }
    const CliCommand *command = findCliCommand(options.command);
    if (!command)
        throw UsageError(OptionText::tr("未知命令 '%1'").arg(options.command));
    // Returns before the checks of options, argument count and port, so "set --help" works without
    // any of them. The command must exist, though.
    if (options.help)
        return options;
    for (const QString &option : own)
        if (!command->options.contains(option))
            throw UsageError(OptionText::tr("%1 不接受选项 %2").arg(options.command, option));
    // Built once here because several checks below answer with the command's synopsis and no more
    // specific message.
    const QString usage = OptionText::tr("用法：espconfig-cli %1").arg(command->synopsis);
    // Comes after the check of the command's options, so a command that does not accept --list
    // never gets here, and before the argument and port checks, so "set --list" needs neither.
    if (options.list) { // set --list: the names set takes; nothing is opened
        if (!options.arguments.isEmpty())
            throw UsageError(usage);
        return options;
    }
    const int n = int(options.arguments.size());
    // A negative maxArguments means no upper limit.
    if (n < command->minArguments || (command->maxArguments >= 0 && n > command->maxArguments))
        throw UsageError(usage);
    if (command->needsPort && !portGiven)
        throw UsageError(OptionText::tr("%1 需要 --port PATH|SIM").arg(options.command));
    // printJournal filters by port and slave unless --all is given, so without either there would
    // be nothing to match against.
    if (options.command == QLatin1String("journal") && !options.all && !portGiven)
        throw UsageError(OptionText::tr("journal 需要 --port PATH|SIM 或 --all"));
    if (options.command == QLatin1String("freq")) {
        if (!fromText.isEmpty())
            options.fromHz = toDouble(QStringLiteral("--from"), fromText, MinHz, MaxHz);
        if (!toText.isEmpty())
            options.toHz = toDouble(QStringLiteral("--to"), toText, MinHz, MaxHz);
        // Equal ends are refused as well, since a band needs width. toHz is 0 when --to was not
        // given; freqCommand then works out the upper end from the baud rate, so there is nothing
        // to compare yet.
        if (options.toHz > 0 && options.toHz <= options.fromHz)
            throw UsageError(OptionText::tr("--from %1 不小于 --to %2").arg(fromText, toText));
    } else {
        if (!fromText.isEmpty())
            options.from = toInt(QStringLiteral("--from"), fromText, MinSlaveAddress, MaxSlaveAddress);
        if (!toText.isEmpty())
            options.to = toInt(QStringLiteral("--to"), toText, MinSlaveAddress, MaxSlaveAddress);
    }
    // Equal ends are allowed and mean one address. The defaults 1 and 247 take part, so "--from
    // 10" alone scans 10 to 247. freq leaves both at their defaults and passes.
    if (options.from > options.to)
        throw UsageError(OptionText::tr("--from %1 大于 --to %2").arg(options.from).arg(options.to));
    // seconds starts at 0 and --seconds accepts no less than 0.1, so this tests whether it was
    // given at all.
    if (options.command == QLatin1String("monitor") && (options.seconds <= 0 || options.csv.isEmpty()))
        throw UsageError(usage);
    if (options.command == QLatin1String("tune") && options.riseMs == 0)
        throw UsageError(usage);
    if (options.dryRun && (options.verify || options.saveEeprom))
        throw UsageError(OptionText::tr("--dry-run 不与 --verify 或 --save-eeprom 同用"));
    if (options.command == QLatin1String("set")) {
        // Catches a missing equals sign (-1) and an empty name (0) together: "vp" and "=5" are
        // refused. "vp=" passes, and its empty value is judged when the write is planned.
        for (const QString &pair : options.arguments)
            if (pair.indexOf(QLatin1Char('=')) < 1)
                throw UsageError(OptionText::tr("set：'%1' 不是 名称=值").arg(pair));
    }
    return options;
}

// An unknown or empty name gives the general text with the list of commands; it is not an error
// here.
QString usageText(const QString &name)
{
    const QString common = QStringLiteral(
        "Options of every command:\n"
        "  --port PATH|SIM      the serial port (SIM: the built-in simulated drive)\n"
        "  --baud N             1200 2400 4800 9600 19200 38400 56000 57600 115200 (default 9600)\n"
        "  --slave N|LIST       the drive's address 1..247, or a list such as 1,3,5-8 (default 1)\n"
        "  --timeout-scale F    stretch the reply timeouts for slow converters (default 1)\n"
        "  --retries N          repeats of the full read when the drive is silent (default 50:\n"
        "                       a silent drive costs 51 x 0.3 s = 15.5 s per command)\n"
        "  --lang zh|en         the messages' language (default: from LC_ALL, LC_MESSAGES, LANG)\n"
        "  --json               one JSON record per drive on standard output\n"
        "  --quiet              no progress and no text results; messages still go to standard error\n"
        "  --help, -h           this text; --version: the program's name and version\n"
        "Options take their value as the next argument or after '=' (--port=ttyUSB0); '--' ends them.\n"
        "\n"
        "Exit status: 0 success (compare: no difference), 1 the drive differs or refused,\n"
        "2 usage, input or file error, 3 port cannot be opened, 4 no reply or a garbled reply,\n"
        "128+N ended by signal N (130 Ctrl+C, 143 SIGTERM; a recording ends with 0).\n"
        "With a list of drives, the worst status of all; every drive is tried.\n");
    // The three texts go in through one arg call, so a percent sign inside a synopsis or summary
    // is not taken for a placeholder by a later replacement.
    if (const CliCommand *command = findCliCommand(name))
        return QStringLiteral("Usage: espconfig-cli %1 [options]\n%2\n\n%3").arg(command->synopsis, command->summary, common);
    QString text = QStringLiteral("Usage: espconfig-cli COMMAND [options]\n"
                                  "       espconfig-cli --version\n"
                                  "The motor drive from a terminal or a script. Commands:\n");
    for (const CliCommand &command : cliCommands())
        text += QStringLiteral("  %1\n").arg(command.synopsis);
    return text + QStringLiteral("\n'espconfig-cli COMMAND --help' describes a command; 'man espconfig-cli' all of them.\n\n")
        + common;
}
