#pragma once
// A file written whole or not at all: through a temporary file renamed into place
// when complete, so a full disk or a vanished stick never leaves half of a parameter
// set or a table over the good file.
#include <QByteArray>
#include <QString>

// Empty on success, otherwise the reason in the window's language.
QString writeWholeFile(const QByteArray &bytes, const QString &fileName);
