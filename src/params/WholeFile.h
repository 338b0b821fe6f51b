#pragma once
// A file written whole or not at all: through a temporary file renamed into place
// when complete, so a full disk or a vanished stick never leaves half of a parameter
// set or a table over the good file.
#include <QByteArray>
#include <QString>

// Why a file the tool writes may not go to this path, or empty when it may: output
// goes only to a regular file or to a new one. A device, a FIFO, a folder or a link
// to one of them would be replaced by a regular file (the rename) or written into,
// so it is refused ("不是普通文件"), whoever runs the program.
QString outputFileRefusal(const QString &fileName);

// Empty on success, otherwise the reason in the window's language.
QString writeWholeFile(const QByteArray &bytes, const QString &fileName);
