#pragma once
// The serial settings kept in isp.ini between runs: the index of the chosen port and
// its name, the index of the chosen baud rate, and the terminal number as typed.
#include <QSettings>
#include <QString>

struct SerialSettings {
    int comnuber = 0;          // "通信参数"/"comnuber": index in the port list, -1 for none
    int bps = 3;               // "通信参数"/"bps": index in the baud-rate list ("9600")
    QString rtuno = QStringLiteral("1"); // "终端地址"/"rtuno": the text of Edit1, unchecked
    // "通信参数"/"comname": the port field's text beside its index. USB adapters come
    // and go and change places in the list, and a path typed by hand has no index;
    // the name finds them again. Empty when the file has none (written by an older
    // version): the index alone decides then.
    QString comname;
    // "界面"/"language": the window's language, "zh_CN" or "en" (app/Language.h);
    // empty when the file has none, which is Chinese.
    QString language;
    // "监视"/"captures": the folder the monitor's triggered captures are saved in;
    // empty for the program's data folder.
    QString captureFolder;
};

// The format of isp.ini for QSettings: INI text read as UTF-8, or as GBK when it is
// not valid UTF-8 (a file written on a Chinese Windows), and written as UTF-8 with
// the section names as they stand. Sections and keys the program does not know are
// kept. Never a format error: lines that are no INI are passed over.
QSettings::Format ispIniFormat();

// A missing key, or a value that is not an integer, gives that key's default.
SerialSettings readSerialSettings(const QSettings &ini);
// Writes the settings to the INI file at path and reports whether that worked.
bool storeSerialSettings(const QString &path, const SerialSettings &settings);
