// Placeholder definition until the start-up sequence lands.
#include "core/vlx_main.h"

int vlx_main() { return 0; }
