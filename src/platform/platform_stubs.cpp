// Placeholder definitions until the platform layer lands.
#include "platform/platform.h"

int dev_mem_fd = -1;
