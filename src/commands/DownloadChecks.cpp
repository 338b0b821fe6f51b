/*
 * Decides whether a parameter file may go to a given drive and returns the first reason against
 * it. checkDownload only reads words of the file image, first the type, then whether it holds
 * parameters, then the current limits. The type comes first because the limits belong to the
 * drive's class and mean little for a file of another type. Nothing is sent or changed here.
 */
#include "commands/DownloadChecks.h"

#include "params/Conversions.h"
#include "params/EntryFields.h"
#include "params/WindowFields.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

namespace {

struct CheckText {
    Q_DECLARE_TR_FUNCTIONS(DownloadChecks)
};

// The registers a file must not hold all at 0: without gains the loops do nothing,
// without currents the motor has no torque.
constexpr quint16 GainsAndCurrents[] = {RegCurrentGain, RegCurrentIntegral, RegSpeedGain, RegSpeedIntegral,
                                        RegPeakCurrent, RegContinuousCurrent};

QStringList outOfLimits(const ParameterImage &file, quint8 limitClass)
{
    // The limits of the main window's fields that a word can break: every other
    // field's register takes any 16-bit word, every speed any count.
    struct Limited {
        const char *field;
        const char *caption;
    };
    // The captions are only marked here and translated as each line is built, so the static array
    // does not fix the language. The context must be DriveSession in both places, or the lookup
    // fails and the source text is shown.
    static const Limited limited[] = {
        {"Ip", QT_TRANSLATE_NOOP("DriveSession", "峰值电流")},
        {"Ic", QT_TRANSLATE_NOOP("DriveSession", "持续电流")},
    };
    QStringList lines;
    for (const Limited &row : limited) {
        const WindowField &field = windowField(row.field);
        const auto limit = currentLimit(field.reg, limitClass);
        const quint16 value = file.word(field.reg);
        // A current equal to the limit passes, and a field with no limit for this class is
        // skipped. The loop goes on after a hit, so the user sees both currents at once.
        if (limit && value > limit->limit)
            lines << QCoreApplication::translate("DriveSession", "%1 %2 A，允许范围 %3 ~ %4 A")
                         .arg(QCoreApplication::translate("DriveSession", row.caption), HundredthsForm(value),
                              HundredthsForm(0), HundredthsForm(limit->limit));
    }
    return lines;
}

} // namespace

DownloadRefusal checkDownload(const ParameterImage &file, quint16 driveType, quint8 limitClass)
{
    using Kind = DownloadRefusal::Kind;
    const quint16 fileType = file.word(RegDriveType);
    if (!isSupportedDriveType(fileType))
        return {Kind::WrongDriveType,
                CheckText::tr("参数文件的驱动器类型 %1 不是本程序支持的类型，未下载").arg(HexForm(fileType))};
    // The file's type is known to be supported by now, so equality also rules out a drive of an
    // unsupported type.
    if (fileType != driveType)
        return {Kind::WrongDriveType, CheckText::tr("参数文件的驱动器类型 %1 与驱动器的类型 %2 不符，未下载")
                                          .arg(HexForm(fileType), HexForm(driveType))};
    // One non-zero word among these registers is enough to pass.
    if (std::all_of(std::begin(GainsAndCurrents), std::end(GainsAndCurrents),
                    [&](quint16 reg) { return file.word(reg) == 0; }))
        return {Kind::NoParameters, CheckText::tr("参数文件中的增益和电流全部为 0，未下载")};
    if (const QStringList refused = outOfLimits(file, limitClass); !refused.isEmpty())
        return {Kind::OutOfLimits, QCoreApplication::translate("DriveSession", "参数文件中有超出允许范围的数值，未下载：")
                                       + QLatin1Char('\n') + refused.join(QLatin1Char('\n'))};
    return {};
}
