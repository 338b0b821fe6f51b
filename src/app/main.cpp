#include "app/ProgramSetup.h"
#include "app/TForm1.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyProgramFont();

    TForm1 form;
    form.show();
    if (QScreen *screen = form.screen()) {
        QRect frame = form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.move(frame.topLeft());
    }
    return app.exec();
}
