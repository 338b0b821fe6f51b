#pragma once
// SIGTERM and SIGINT (a session logging out, `kill`, Ctrl+C in a terminal) close the
// main window, so isp.ini is written and the program ends with status 0 instead of
// dying with the settings unsaved. Nobody is there to answer a box: the closing asks
// nothing and shows nothing, so the program always ends; like any close, it first has
// what a test borrowed put back into the drive, within the link's timeouts.
#include <functional>

class QObject;

// Installs the handlers; from then on either signal runs close on the event loop
// (a nested one too, such as a box's), for as long as context lives.
void closeOnTerminationSignals(QObject *context, std::function<void()> close);
