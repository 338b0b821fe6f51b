#pragma once
// The windows were drawn with "MS Sans Serif", "宋体" and "Tahoma" at fixed pixel
// sizes. Where a family is missing the application's default family stands in
// (a CJK-capable one, chosen at start-up), at the same pixel size.
#include <QFont>
#include <QString>

QFont designFont(const QString &family, int pixelSize);

// The CJK-capable family used as default where the design fonts are missing.
QString cjkFallbackFamily();
