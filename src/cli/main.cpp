// espconfig-cli: the drive from a terminal, a script or a production line, through the
// same session as the window. No widgets: it runs where no display is.
#include "cli/CliOptions.h"
#include "cli/CliRun.h"

#include "ProgramVersion.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The built-in simulated drive's store is the window's.
    QCoreApplication::setApplicationName(QStringLiteral(ESP_PROGRAM_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(ESP_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    CliOptions options;
    try {
        options = parseCommandLine(app.arguments().mid(1));
    } catch (const UsageError &error) {
        err << "espconfig-cli: " << error.message() << "\nTry 'espconfig-cli --help'.\n";
        return int(ExitStatus::UsageOrFile);
    }
    if (options.help) {
        out << usageText(options.command);
        return 0;
    }
    if (options.version) {
        out << ESP_PROGRAM_NAME "-cli " ESP_VERSION "\n";
        return 0;
    }

    CliRun run(options, out, err);
    // Ctrl+C and SIGTERM end a recording with its file complete, and any other command
    // after its current request; a second one ends the program at once.
    if (::pipe(signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&run] {
            char byte = 0;
            (void)!::read(signalPipe[0], &byte, 1);
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            run.interrupt();
        });
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    return int(run.run());
}
