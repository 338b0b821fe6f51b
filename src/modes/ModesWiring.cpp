// Input-mode selector and mode dialogs: handlers are connected here.
#include "app/TForm1.h"

void TForm1::connectModes() {}
