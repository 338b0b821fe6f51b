#include "app/DesignFont.h"
#include "app/TForm1.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // The windows were drawn for fonts that Linux lacks; a CJK-capable family
    // keeps the Chinese texts readable at the design sizes.
    QFont font = QApplication::font();
    font.setFamily(cjkFallbackFamily());
    font.setPixelSize(11);
    QApplication::setFont(font);

    TForm1 form;
    form.show();
    if (QScreen *screen = form.screen()) {
        QRect frame = form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.move(frame.topLeft());
    }
    return app.exec();
}
