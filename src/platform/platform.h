// The handheld: device mappings, framebuffers, second core, sound hooks.
#pragma once

// The /dev/mem descriptor every physical mapping goes through.
extern int dev_mem_fd;
