#pragma once
// What main() sets up around the QApplication, shared with the benchmark so that
// it measures the program as it runs.
#include "DriveModel.h"

#include <memory>
#include <vector>

class DriveSession;

// Once the QApplication exists: a CJK-capable font at the window design's size.
void applyProgramFont();

// The program's session: the machine's serial ports with the built-in simulated
// drive beside them, the reply watchdog on a timer, real waits. simAlarms: alarms the
// simulated drive raises on a schedule (--sim-alarm-at); simDynamics: the motor behind
// it (--sim-inertia, --sim-load).
std::unique_ptr<DriveSession> makeProgramSession(std::vector<DriveModel::ScheduledAlarm> simAlarms = {},
                                                 const DriveDynamics &simDynamics = {});
