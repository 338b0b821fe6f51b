#include "app/ProgramSetup.h"

#include "SimulatedDrivePort.h"
#include "link/QtSerialPort.h"
#include "link/TimerWatchdog.h"
#include "params/view/DesignFontView.h"
#include "session/DriveSession.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QStandardPaths>

void applyProgramFont()
{
    // The windows were drawn for fonts that Linux lacks; a CJK-capable family
    // keeps the Chinese texts readable at the design sizes.
    QFont font = QApplication::font();
    font.setFamily(cjkFallbackFamily());
    font.setPixelSize(11);
    QApplication::setFont(font);
}

std::unique_ptr<DriveSession> makeProgramSession(std::vector<DriveModel::ScheduledAlarm> simAlarms,
                                                 const DriveDynamics &simDynamics)
{
    // The drive's EEPROM of the built-in simulated drive, kept between runs.
    const QString store = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                              .filePath(QStringLiteral("simulated-drive.esp"));
    auto port = std::make_unique<SimulatedDrivePort>(std::make_unique<QtSerialPort>(), store);
    port->setAlarmSchedule(std::move(simAlarms));
    port->setDynamics(simDynamics);
    return std::make_unique<DriveSession>(std::move(port), std::make_unique<TimerWatchdog>(DefaultWatchdogPeriodMs));
}
