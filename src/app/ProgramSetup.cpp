#include "app/ProgramSetup.h"

#include "params/DesignFontView.h"

#include <QApplication>
#include <QFont>

void applyProgramFont()
{
    // The windows were drawn for fonts that Linux lacks; a CJK-capable family
    // keeps the Chinese texts readable at the design sizes.
    QFont font = QApplication::font();
    font.setFamily(cjkFallbackFamily());
    font.setPixelSize(11);
    QApplication::setFont(font);
}
