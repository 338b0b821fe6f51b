#pragma once
// The list of ports offered at start-up.
#include "link/SerialPort.h"

#include <QStringList>

// Serial devices the system reports: USB adapters (ttyUSB*, ttyACM*) and on-board
// UARTs (ttyS*) that have hardware behind them, by device name, in natural order.
QStringList systemPortCandidates();

// Names ordered as people count: ttyS2 before ttyS10.
QStringList naturalPortOrder(QStringList names);

// Tries every candidate once on the given port: a name that opens, or fails for
// any reason other than not existing (held by another program), is listed.
QStringList scanPorts(SerialPort &port, const QStringList &candidates);
