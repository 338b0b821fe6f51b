#pragma once
// The three serial settings kept in isp.ini between runs: the index of the chosen
// port, the index of the chosen baud rate, and the terminal number as typed.
#include <QString>

class QSettings;

struct SerialSettings {
    int comnuber = 0;          // "通信参数"/"comnuber": index in the port list, -1 for none
    int bps = 3;               // "通信参数"/"bps": index in the baud-rate list ("9600")
    QString rtuno = QStringLiteral("1"); // "终端地址"/"rtuno": the text of Edit1, unchecked
};

// A missing key, or a value that is not an integer, gives that key's default.
SerialSettings readSerialSettings(const QSettings &ini);
// Writes the settings to the INI file at path and reports whether that worked. A file
// that cannot be parsed as INI is written afresh: QSettings would otherwise refuse to
// touch it, and the settings would be lost at every close.
bool storeSerialSettings(const QString &path, const SerialSettings &settings);
