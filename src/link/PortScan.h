#pragma once
// The list of ports offered at start-up.
#include "link/SerialPort.h"

#include <QHash>
#include <QStringList>

// Serial devices the system reports: USB adapters (ttyUSB*, ttyACM*) and on-board
// UARTs (ttyS*) that have hardware behind them, by device name, in portListOrder.
// With descriptions, each one's description and maker as the system gives them, from
// the same walk of the system's devices (each walk costs tens of milliseconds).
QStringList systemPortCandidates(QHash<QString, QString> *descriptions = nullptr);

// Names ordered as people count: ttyS2 before ttyS10.
QStringList naturalPortOrder(QStringList names);

// The order of the port list: USB adapters first (ttyUSB*, then ttyACM*), then the
// on-board UARTs (ttyS*), then anything else; each kind in natural order. A drive on
// the bench hangs on an adapter, so the first entry is nearly always the right one.
QStringList portListOrder(const QStringList &names);

// Tries every candidate once on the given port: a name that opens, or fails for
// any reason other than not existing (held by another program), is listed.
QStringList scanPorts(SerialPort &port, const QStringList &candidates);
