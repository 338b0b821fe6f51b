// Read-back, display and main-window editing: handlers are connected here.
#include "app/TForm1.h"

void TForm1::connectParams() {}

// Fills the main window from the image after a full read.
void TForm1::ServoPrarDisplay() {}
