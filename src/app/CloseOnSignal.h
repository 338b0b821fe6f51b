#pragma once
// SIGTERM and SIGINT (a session logging out, `kill`, Ctrl+C in a terminal) close the
// main window as its close button does, so isp.ini is written and the program ends
// with status 0 instead of dying with the settings unsaved.
class QWidget;

// Installs the handlers; from then on either signal closes window on the event loop.
void closeOnTerminationSignals(QWidget *window);
