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
    for (int i = 1; i < argc; ++i) {
        DriveModel::ScheduledAlarm alarm;
        if (std::strcmp(argv[i], "--sim-alarm-at") == 0 && i + 1 < argc
            && DriveModel::parseAlarmAt(QString::fromLocal8Bit(argv[i + 1]), alarm)) {
            simAlarms.push_back(alarm);
            ++i;
            continue;
        }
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
    const std::unique_ptr<DriveSession> session = makeProgramSession(simAlarms);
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
