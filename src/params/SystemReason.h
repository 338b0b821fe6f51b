#pragma once
// Why the system refused a file operation, in the window's language. The common
// reasons a user can act on (a read-only stick, a full disk, no right to write, a
// folder that is gone) are ours to translate; any other reason stays as the system
// words it, which is still more use to a support call than nothing.
#include <QString>

class QFileDevice;

// The reason behind the last error of file.
QString systemReason(const QFileDevice &file);
// The same for a reason the system has already put into words (QFileDevice::errorString).
QString systemReason(const QString &systemText);
