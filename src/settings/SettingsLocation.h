#pragma once
// Where isp.ini lives. Run from a folder of its own (a build tree, a copied folder, a
// USB stick), the program keeps isp.ini beside its executable, as it always has.
// Installed (/usr/bin, which the user cannot write) it keeps the same file in the
// user's configuration folder instead, ~/.config/espconfig/isp.ini.
#include <QString>

// The file beside the program when one is there already, or when the program's
// folder may take one; otherwise the file in perUserDir (whose folder is created).
QString settingsFilePath(const QString &programDir, const QString &perUserDir, bool programDirTakesSettings);

// Whether a program's folder is a place for its settings: it exists, the user may
// write it, and it is not one of the system's program folders under /usr. Root may
// write /usr/bin, but a settings file there would be left behind by the package
// manager and shared by every user.
bool folderTakesSettings(const QString &dir);

// The file for this program: its own folder, or ~/.config/espconfig.
QString programSettingsFilePath();
