#include "app/CloseOnSignal.h"
#include "app/DialogPrompts.h"
#include "app/ProgramSetup.h"
#include "app/TForm1.h"
#include "session/DriveSession.h"

#include "ProgramVersion.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // The one option: answered before any window system is needed, so it works on a
    // machine without a display too. Every other argument is ignored.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", ESP_PROGRAM_NAME, ESP_VERSION);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(ESP_VERSION));
    applyProgramFont();

    // The session outlives the window that shows it; the boxes and dialogs belong to
    // the window.
    const std::unique_ptr<DriveSession> session = makeProgramSession();
    DialogPrompts prompts;
    TForm1 form(*session, prompts);
    prompts.setWindow(&form);
    closeOnTerminationSignals(&form, [&prompts, &form] {
        prompts.closeOnSignal();
        form.closeOnSignal();
        // Whatever window is still shown (a mode dialog), the program ends.
        QCoreApplication::quit();
    });
    form.show();
    if (QScreen *screen = form.screen()) {
        QRect frame = form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.move(frame.topLeft());
    }
    return app.exec();
}
