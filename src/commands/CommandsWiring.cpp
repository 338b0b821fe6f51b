// Drive commands, parameter files and the download: handlers are connected here.
#include "app/TForm1.h"

void TForm1::connectCommands() {}
