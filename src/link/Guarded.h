#pragma once
// The edge of an event handler: an error that the handler's code does not catch
// is shown in a message box there, and the handler's remaining steps are skipped.
#include "link/Errors.h"
#include "link/WindowServices.h"

template <typename Handler>
bool runGuarded(WindowServices &window, Handler &&handler)
{
    try {
        handler();
        return true;
    } catch (const ReportedError &error) {
        window.showMessage(error.message());
        return false;
    }
}
