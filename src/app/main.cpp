#include "app/CloseOnSignal.h"
#include "app/DialogPrompts.h"
#include "app/ProgramSetup.h"
#include "app/TForm1.h"
#include "journal/Journal.h"
#include "session/DriveSession.h"

#include "ProgramVersion.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // The options are answered before any window system is needed, so they work on a
    // machine without a display too. Every other argument is ignored.
    std::vector<DriveModel::ScheduledAlarm> simAlarms;
    DriveDynamics simDynamics;
    // The simulated drive's motor; a value it cannot take is an error, not a silent default.
    const struct {
        const char *option;
        bool (*parse)(const QString &, double &);
        double *into;
    } motorOptions[] = {
        {"--sim-inertia", DriveModel::parseInertiaFactor, &simDynamics.inertiaFactor},
        {"--sim-load", DriveModel::parseLoadAmps, &simDynamics.loadAmps},
    };
    for (int i = 1; i < argc; ++i) {
        DriveModel::ScheduledAlarm alarm;
        if (std::strcmp(argv[i], "--sim-alarm-at") == 0 && i + 1 < argc
            && DriveModel::parseAlarmAt(QString::fromLocal8Bit(argv[i + 1]), alarm)) {
            simAlarms.push_back(alarm);
            ++i;
            continue;
        }
        bool motorOption = false;
        for (const auto &m : motorOptions) {
            if (std::strcmp(argv[i], m.option) != 0)
                continue;
            if (i + 1 >= argc || !m.parse(QString::fromLocal8Bit(argv[i + 1]), *m.into)) {
                std::fprintf(stderr, "%s: %s needs a number (see --help)\n", ESP_PROGRAM_NAME, m.option);
                return 2;
            }
            motorOption = true;
            ++i;
        }
        if (motorOption)
            continue;
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", ESP_PROGRAM_NAME, ESP_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: %s [--version | --help]\n"
                        "Commissioning tool for a brushless DC motor drive on a serial line (Modbus RTU).\n"
                        "\n"
                        "  --version   print the program's name and version, and exit\n"
                        "  --help, -h  print this text, and exit\n"
                        "  --sim-alarm-at SECONDS:BITS[:DURATION]\n"
                        "              the built-in simulated drive \"SIM\" raises these alarm bits\n"
                        "              (0x8010, e.g. 8: over-current) that long after it starts, for\n"
                        "              DURATION seconds or until cleared; repeatable\n"
                        "  --sim-inertia FACTOR\n"
                        "              the simulated drive's rotor inertia times FACTOR (0 < FACTOR <= 1000)\n"
                        "  --sim-load A\n"
                        "              the simulated drive's load current in A (0..100; 1.5 when not given)\n"
                        "\n"
                        "The program opens a window and needs a display. Without one, run it as\n"
                        "QT_QPA_PLATFORM=offscreen %s, or under xvfb-run.\n",
                        ESP_PROGRAM_NAME, ESP_PROGRAM_NAME);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(ESP_VERSION));
    applyProgramFont();

    // The change journal outlives the session that records into it; one that cannot
    // be opened is off, and the tools page says why.
    Journal journal;
    journal.open(Journal::defaultPath());
    // The session outlives the window that shows it; the boxes and dialogs belong to
    // the window.
    const std::unique_ptr<DriveSession> session = makeProgramSession(simAlarms, simDynamics);
    session->setJournal(&journal);
    DialogPrompts prompts;
    TForm1 form(*session, prompts);
    prompts.setWindow(&form);
    closeOnTerminationSignals(&form, [&prompts, &form] {
        prompts.closeOnSignal();
        // Whatever window is still shown (a mode dialog), the program ends once the
        // main window has closed, after what a test borrowed is back in the drive.
        form.closeOnSignal([] { QCoreApplication::quit(); });
    });
    form.show();
    if (QScreen *screen = form.screen()) {
        QRect frame = form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.move(frame.topLeft());
    }
    return app.exec();
}
