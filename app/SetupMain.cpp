#include "SetupMain.h"

int SetupMain(HINSTANCE) { return 0; }
