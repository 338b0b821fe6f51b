/*
 * Holds the command table and the lookup by name. The table is built once, on the first call, and
 * both functions hand out references or pointers into that one list, so a command found stays
 * valid until the program ends. The rows are data only: nothing here parses arguments or runs a
 * command.
 */
#include "cli/CliCommands.h"

namespace {

// The captions and help texts are UTF-8 literals, so the conversion does not depend on the
// system's locale.
QString s(const char *text) { return QString::fromUtf8(text); }

} // namespace

// The initialisation of the local static runs once, even if two threads make the first call
// together. Rows keep the order in which they are added, and the list is const afterwards, so
// pointers to its elements do not move.
const QList<CliCommand> &cliCommands()
{
    // clang-format off
    static const QList<CliCommand> table = [] {
        QList<CliCommand> rows;
        // The braces fill CliCommand by position: name, synopsis, summary, options, least and most
        // arguments, needsPort, perDrive, recordKeys, readsParameterFile, outputOptions. Swapping
        // the two counts or two of the flags still compiles, so check a new row against the
        // struct's order.
        auto add = [&rows](CliCommand row) { rows << std::move(row); };
        add({s("ports"), s("ports"),
             s("List the serial ports as the window lists them, with their descriptions."),
             {}, 0, 0, false, false, {s("ports")}, false, {}});
        // Needs the port but is not per drive: the whole address range gives one record, with the
        // drives found under one key.
        add({s("scan"), s("scan [--from A] [--to B]"),
             s("Read the identity word at every address of the range and list the drives that answer."),
             {s("--from"), s("--to")}, 0, 0, true, false,
             {s("from"), s("to"), s("drives"), s("complete"), s("stopped"), s("badCrc"), s("exceptions"), s("otherAddress")},
             false, {}});
        // "-o" stands twice: among the options so that it is accepted, and among the output
        // options so that its value is treated as a file to write. The other rows that write a
        // file do the same.
        add({s("read"), s("read [-o FILE.esp]"),
             s("Read every parameter and print it as the window shows it; -o saves the parameter file."),
             {s("-o")}, 0, 0, true, true, {s("parameters")}, false, {s("-o")}});
        // At least one name and, with -1, no upper bound.
        add({s("get"), s("get NAME..."),
             s("Read the drive and print the values named (field names or captions, as set takes them,\n"
               "and every value read shows)."),
             {}, 1, -1, true, true, {s("values")}, false, {}});
        // Exactly one argument, and the true after the record keys marks it as a parameter file to
        // be read; compare is declared the same way.
        add({s("download"), s("download FILE.esp [--verify] [--save-eeprom] [--dry-run]"),
             s("Download a parameter file as the window does, once it passes the checks of a file against\n"
               "the drive; --verify compares what the drive holds afterwards, --save-eeprom saves to\n"
               "EEPROM after a verified download; --dry-run shows what would change and writes nothing."),
             {s("--verify"), s("--save-eeprom"), s("--dry-run")}, 1, 1, true, true,
             {s("written"), s("verified"), s("differences"), s("saved"), s("dryRun")}, true, {}});
        add({s("compare"), s("compare FILE.esp [--all] [--csv OUT]"),
             s("Compare a parameter file with the drive; prints the differing settings (all rows with\n"
               "--all); --csv writes the comparison. Exit status 1 when they differ."),
             {s("--all"), s("--csv")}, 1, 1, true, true, {s("rows"), s("differences"), s("csv")}, true, {s("--csv")}});
        add({s("monitor"), s("monitor --seconds S [--period MS] --csv OUT"),
             s("Record the live values to a CSV file for S seconds, or until Ctrl+C."),
             {s("--seconds"), s("--period"), s("--csv")}, 0, 0, true, true, {s("samples"), s("missed"), s("stopped")},
             false, {s("--csv")}});
        add({s("save-eeprom"), s("save-eeprom"), s("Save the drive's parameters to its EEPROM."),
             {}, 0, 0, true, true, {s("saved")}, false, {}});
        add({s("enable"), s("enable"), s("Software enable (clears the alarms too)."), {}, 0, 0, true, true, {}, false, {}});
        add({s("disable"), s("disable"), s("Software disable."), {}, 0, 0, true, true, {}, false, {}});
        add({s("clear-alarms"), s("clear-alarms"), s("Clear the drive's alarms."), {}, 0, 0, true, true, {}, false, {}});
        // Opens no port and gives one record for the run, although --port and --slave still choose
        // whose changes are printed.
        add({s("journal"), s("journal [--since DATE] [--all]"),
             s("Print the change journal of the drive at --port and --slave, newest first: every\n"
               "parameter write a drive acknowledged, with the value before and after and its source\n"
               "(--all: every drive's; --since 2026-12-16 or 2026-12-16T08:30: from then on)."),
             {s("--since"), s("--all")}, 0, 0, false, false, {s("changes")}, false, {}});
        add({s("set"), s("set NAME=VALUE ... | set --list"),
             s("Write parameters by the window's field name or caption (Vp=800), with the window's\n"
               "conversions; every name and value is checked before the first write, and a value\n"
               "above its limit is refused. Prints them as read back. --list: the names it takes."),
             {s("--list")}, 1, -1, true, true, {s("values")}, false, {}});
        add({s("tune"), s("tune --rise MS [--overshoot PCT] [--speed RPM] [--step RPM] [--runs N] [--apply]"),
             s("Tune the speed loop: a step at --speed (default 500 rpm) up by --step (default 200)\n"
               "identifies the motor, Vp and Vi are computed for a rise of MS ms (10..2000) and an\n"
               "overshoot of at most PCT % (0..30, default 5), and proven by steps, corrected from\n"
               "what each measured, within N runs (2..20, default 8). The drive's own gains go back\n"
               "at the end; --apply writes the result's once the target is met. Nothing is saved to\n"
               "EEPROM. Exit status 1 when the target was not met within the runs."),
             {s("--rise"), s("--overshoot"), s("--speed"), s("--step"), s("--runs"), s("--apply")}, 0, 0, true, true,
             {s("target"), s("identified"), s("runs"), s("result"), s("met"), s("applied"), s("outcome")}, false, {}});
        // Only --csv names a file here, so it alone is repeated as an output option.
        add({s("freq"), s("freq [--from HZ] [--to HZ] [--points N] [--mean RPM] [--amplitude RPM] [--csv OUT]"),
             s("Measure the speed loop's frequency response: a sine of the internal setpoint around the mean\n"
               "at each frequency, gain and phase of the actual speed against the speed command, the\n"
               "-3 dB bandwidth; --to defaults to a fifth of the samples a second the line carries.\n"
               "--csv writes the table and the samples."),
             {s("--from"), s("--to"), s("--points"), s("--mean"), s("--amplitude"), s("--csv")}, 0, 0, true, true,
             {s("vp"), s("vi"), s("points"), s("measured"), s("bandwidthHz"), s("bandwidth"), s("peakDb"), s("peakHz"),
              s("samplesPerSecond"), s("wireLimit"), s("aborted"), s("note")},
             false, {s("--csv")}});
        return rows;
    }();
    // clang-format on
    return table;
}

// An exact, case-sensitive match in table order; null when no command has the name, so the result
// has to be tested before use.
const CliCommand *findCliCommand(const QString &name)
{
    for (const CliCommand &command : cliCommands())
        if (command.name == name)
            return &command;
    return nullptr;
}
