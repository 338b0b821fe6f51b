/*
 * Builds fonts at fixed pixel sizes, using a wanted family only where it is installed.
 */
#include "params/view/DesignFontView.h"

#include <QApplication>
#include <QFontDatabase>

QFont designFont(const QString &family, int pixelSize)
{
    // Starting from the application's font leaves its family as the fallback.
    QFont font = QApplication::font();
    if (QFontDatabase::hasFamily(family))
        font.setFamily(family);
    font.setPixelSize(pixelSize);
    return font;
}

QString cjkFallbackFamily()
{
    const QString wanted = QStringLiteral("WenQuanYi Micro Hei");
    return QFontDatabase::hasFamily(wanted) ? wanted : QApplication::font().family();
}
