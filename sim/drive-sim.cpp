// drive-sim: simulated drives on a serial device or on a pseudo-terminal, until SIGINT
// or SIGTERM: one, or several at addresses of their own on the same line (a multi-drop
// RS-485 bus), each with its own registers and store.
#include "DriveServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Goes to stderr, for --help as well, so that stdout carries only the line with the served path
// and the closing count.
void usage(const char *program)
{
    std::fprintf(stderr,
                 "usage: %s [--device PATH [--baud N]] [--slave N|LIST] [--delay MS] [--line-rate BAUD]\n"
                 "          [--fault none|noreply|badcrc|exception|split|wrongslave|garbage [--fault-after N]]\n"
                 "          [--store FILE] [--alarm-at SECONDS:BITS[:DURATION]]...\n"
                 "          [--inertia FACTOR] [--load A] [--vp-unit SCALE]\n"
                 "Without --device a pseudo-terminal is created and its path printed.\n"
                 "--fault-after N serves N requests well before the fault begins.\n"
                 "A list of addresses (1,2,5 or 3-6) serves a drive at each; with --store each\n"
                 "keeps its store in FILE.N.\n"
                 "--alarm-at raises the alarm bits BITS (0x8010 bits 0..5, e.g. 8 or 0x8: over-current)\n"
                 "SECONDS after the start, for DURATION seconds or, without it, until the master clears\n"
                 "them; repeatable. While the over-current bit is set the current shows a spike.\n"
                 "The motor: the setpoint passes the accel/decel ramp (0: a step) into a 1 kHz PI speed\n"
                 "loop on a speed measured 1 ms late, whose current, limited to Ip (0x8003), follows it\n"
                 "with a 0.5 ms lag and turns a rotor against its load. Vp (0x8008) 1 is 1/160 A per\n"
                 "1000 rpm of error, Vi (0x8009) 1 is 1 A/s per 1000 rpm. With ramps at 0 the factory\n"
                 "800/40 take a running motor from 500 to 1500 rpm in 30 ms (10..90 %%), overshoot by\n"
                 "10.8 %% and settle in 285 ms; Vp = Vi = 0 leaves the motor coasting.\n"
                 "--inertia FACTOR multiplies the rotor's inertia (1: 9549 rpm/s per A), --load A sets\n"
                 "the load current (1.5 A when not given), --vp-unit SCALE makes Vp 1 worth SCALE of\n"
                 "its documented unit (a drive whose manual is wrong, for tuning tests).\n"
                 "Heartbeat (0x8024, ms): in the internal speed mode (11) the internal setpoint (0x8013)\n"
                 "is set to 0 when no request has been served for that long; 0 (factory) is none.\n",
                 program);
}

// Takes the whole text or nothing: "12x", an empty text and a number outside low..high (both
// included) are refused. Base 0 lets strtol read 0x10 as 16, and also 010 as 8. value is
// overwritten even when the result is false, so a caller must not use it then.
bool toInt(const char *text, long low, long high, long &value)
{
    char *end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 0);
    return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

// "1,2,5" or "3-6,9": the addresses in the order given, each once.
bool toSlaves(const char *text, std::vector<quint8> &slaves)
{
    // Spans the whole list, so an address named twice, alone or inside a range, is added at its
    // first place only: "3-6,5,1" gives 3, 4, 5, 6, 1.
    std::set<long> seen;
    std::string item;
    // The added comma ends the last item too, so the loop needs no extra step after it. An empty
    // item, as in "1,,2" or after a trailing comma, fails in toInt.
    const std::string all = std::string(text) + ",";
    for (const char c : all) {
        if (c != ',') {
            item += c;
            continue;
        }
        // The search starts at the second character, so a leading minus is no range: "-3" goes to
        // toInt whole and is refused as below 1.
        const auto dash = item.find('-', 1);
        long low = 0;
        long high = 0;
        if (dash == std::string::npos ? !toInt(item.c_str(), 1, 247, low)
                                      : !toInt(item.substr(0, dash).c_str(), 1, 247, low)
                                            || !toInt(item.substr(dash + 1).c_str(), low, 247, high))
            return false;
        // A single address is a range of one. For a real range the lower end was already the least
        // value allowed for the upper one, so "6-3" has been refused and "3-3" has passed.
        if (dash == std::string::npos)
            high = low;
        for (long n = low; n <= high; ++n)
            if (seen.insert(n).second)
                slaves.push_back(quint8(n));
        item.clear();
    }
    return !slaves.empty();
}

} // namespace

int main(int argc, char **argv)
{
    const std::map<std::string, ServerFault> faults = {
        {"none", ServerFault::None},           {"noreply", ServerFault::NoReply},
        {"badcrc", ServerFault::BadCrc},       {"exception", ServerFault::Exception},
        {"split", ServerFault::Split},         {"wrongslave", ServerFault::WrongSlave}, {"garbage", ServerFault::Garbage},
    };
    ServerOptions options;
    ServerFault fault = ServerFault::None;
    long faultAfter = 0;
    QString store;
    std::vector<quint8> slaves;
    std::vector<DriveModel::ScheduledAlarm> alarms;
    DriveModel::ScheduledAlarm alarm;
    DriveDynamics dynamics;

    // Apart from --help, options come in pairs, and each pass takes an option and its value. The
    // exit status is 2 for a bad command line, 1 when the line cannot be opened and 0 otherwise.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(argv[0]);
            return 0;
        }
        if (i + 1 >= argc) {
            usage(argv[0]);
            return 2;
        }
        const char *value = argv[++i];
        // The value is checked inside each branch's condition, so a known option with a value out
        // of range, such as --baud 10, falls through to the last branch and is reported like an
        // unknown one.
        long n = 0;
        if (arg == "--device") {
            options.device = QString::fromLocal8Bit(value);
        } else if (arg == "--store") {
            store = QString::fromLocal8Bit(value);
        } else if (arg == "--baud" && toInt(value, 50, 4000000, n)) {
            options.baud = int(n);
        } else if (arg == "--slave" && toSlaves(value, slaves)) {
            // The first address goes to the server's own drive; the others are added below with
            // addDrive().
            options.slave = slaves.front();
        } else if (arg == "--delay" && toInt(value, 0, 60000, n)) {
            options.replyDelayMs = int(n);
        } else if (arg == "--line-rate" && toInt(value, 50, 4000000, n)) {
            options.lineRate = int(n);
        } else if (arg == "--fault-after" && toInt(value, 0, 1000000, faultAfter)) {
            // taken by toInt
        } else if (arg == "--alarm-at" && DriveModel::parseAlarmAt(QString::fromLocal8Bit(value), alarm)) {
            alarms.push_back(alarm);
        } else if (arg == "--inertia" && DriveModel::parseInertiaFactor(QString::fromLocal8Bit(value), dynamics.inertiaFactor)) {
            // taken
        } else if (arg == "--load" && DriveModel::parseLoadAmps(QString::fromLocal8Bit(value), dynamics.loadAmps)) {
            // taken
        } else if (arg == "--vp-unit" && DriveModel::parseGainUnitScale(QString::fromLocal8Bit(value), dynamics.vpUnitScale)) {
            // taken
        } else if (arg == "--fault" && faults.count(value)) {
            // The count() in the condition keeps an unknown name away from at(), which would
            // throw.
            fault = faults.at(value);
        } else {
            std::fprintf(stderr, "drive-sim: bad option %s %s\n", arg.c_str(), value);
            usage(argv[0]);
            return 2;
        }
    }

    // Block the stop signals before the server thread starts, so that only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits the signal mask of the thread that creates it, so blocking here covers
    // the server thread as well.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Without --slave there is one drive, at the default address of ServerOptions.
    if (slaves.empty())
        slaves.push_back(options.slave);
    // Each drive its own store and its own noise, so no two show the same seeds.
    std::vector<std::unique_ptr<DriveModel>> models;
    for (const quint8 slave : slaves) {
        // A lone drive uses the store name as given. With --slave 1,2 and --store eeprom the files
        // are eeprom.1 and eeprom.2. An empty name stays empty for every drive.
        const QString path = store.isEmpty() || slaves.size() == 1 ? store : store + QStringLiteral(".%1").arg(slave);
        models.push_back(std::make_unique<DriveModel>(path, slaves.size() == 1 ? 1u : quint32(slave), dynamics));
        for (const DriveModel::ScheduledAlarm &scheduled : alarms)
            models.back()->scheduleAlarm(scheduled);
    }
    // The server holds references to the models, so it is declared after them and destroyed first.
    // models[i] belongs to slaves[i]: both were filled in the same order, and the front pair is
    // the server's own drive.
    DriveServer server(*models.front());
    for (std::size_t i = 1; i < slaves.size(); ++i)
        server.addDrive(slaves[i], *models[i]);
    // Set before the start, so that --fault-after counts from the very first request. The -1 keeps
    // the fault on once it has begun.
    server.setFault(fault, -1, int(faultAfter));
    if (!server.start(options)) {
        std::fprintf(stderr, "drive-sim: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    std::printf("drive-sim: serving on %s\n", qPrintable(server.path()));
    // Into a pipe or a file stdout is buffered in full, and a program waiting there for the path
    // would not see it before the exit.
    std::fflush(stdout);

    int signal = 0;
    // The main thread sleeps here while the server's thread does the work. The signals are
    // blocked, so they end this wait rather than the process.
    sigwait(&stopSignals, &signal);
    // Joins the serving thread first, so the count printed next is final.
    server.stop();
    std::printf("drive-sim: stopped after %zu requests\n", server.requestCount());
    return 0;
}
