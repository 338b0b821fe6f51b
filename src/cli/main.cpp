// espconfig-cli: the drive from a terminal, a script or a production line, through the
// same session as the window. No widgets: it runs where no display is.
#include "cli/CliOptions.h"
#include "cli/CliRun.h"
#include "cli/StopSignals.h"
#include "session/Language.h"

#include "ProgramVersion.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The built-in simulated drive's store is the window's.
    QCoreApplication::setApplicationName(QStringLiteral(ESP_PROGRAM_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(ESP_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    // The messages speak the language asked for, or the locale's, from the window's
    // translation: before the arguments are parsed, so that a usage error does too.
    const QStringList arguments = app.arguments().mid(1);
    const QString asked = languageArgument(arguments);
    applyLanguage(asked == QLatin1String("zh")   ? Language::Chinese
                      : asked == QLatin1String("en") ? Language::English
                                                     : languageFromEnvironment());

    CliOptions options;
    try {
        options = parseCommandLine(arguments);
    } catch (const UsageError &error) {
        err << "espconfig-cli: " << error.message() << '\n'
            << QCoreApplication::translate("CliOptions", "请运行 'espconfig-cli --help' 查看用法。") << '\n';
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

    // Ctrl+C, SIGTERM and SIGHUP stop the run as its command's ending says; every
    // record is written all the same.
    StopSignals stopSignals;
    CliRun run(options, out, err);
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &run, &CliRun::interrupt);
    return int(run.run());
}
