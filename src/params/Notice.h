#pragma once
// What the user is told, typed. The window shows the text in its box; the command
// line takes its exit status from the kind, whatever the language of the text.
#include <QMetaType>
#include <QString>

struct Notice {
    enum class Kind {
        Refused,    // the program refused: a value out of range or not a number, a step out of order
        NotOpen,    // no port is open
        PortFailed, // the port could not be opened
        PortLost,   // the port went away while open
        NoAnswer,   // the drive did not answer in time
        BadFrame,   // the reply failed its check (CRC, format)
        Exception,  // the drive answered with an exception; code holds it
        FileFailed, // a parameter file could not be read or written
    };
    Kind kind = Kind::Refused;
    QString text;
    int code = 0; // Exception: the drive's exception code
};
Q_DECLARE_METATYPE(Notice)
