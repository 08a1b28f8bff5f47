#include "fileutl/WinFileFind.h"
