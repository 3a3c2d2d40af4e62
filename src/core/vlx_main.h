// The emulator's whole life on the handheld: start-up, the title screen,
// the main loop and the end sequence. Returns 0 after the orderly end, 1
// when its EEPROM save failed.
#pragma once

int vlx_main();
