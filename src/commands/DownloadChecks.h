#pragma once
// What a parameter file must pass before it is downloaded to a drive, the same for the
// window and the command line. A file of another drive type, or one that holds no
// parameter set (every gain and current 0, as a file of zeros does), would overwrite
// a working drive with values it cannot run with; currents above the drive's class
// are values the main window's fields would refuse.
#include "params/ParameterImage.h"

#include <QString>

// Why a file is refused, typed beside the words the user reads: a caller that needs
// to tell the outcomes apart (an exit status) looks at the kind, never at the text.
struct DownloadRefusal {
    enum class Kind {
        None,
        WrongDriveType, // not a type this program supports, or not the drive's own
        NoParameters,   // gains and currents all 0
        OutOfLimits,    // a current above the limit of the drive's class
    };
    Kind kind = Kind::None;
    QString text;
    explicit operator bool() const { return kind != Kind::None; }
};

// The checks of a file against the drive it goes to, with the drive's type and
// current-limit class as last read (the class decides the limits: the class byte
// the file carries does not). The first check a file fails is the one reported.
DownloadRefusal checkDownload(const ParameterImage &file, quint16 driveType, quint8 limitClass);
