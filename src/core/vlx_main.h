// The emulator's whole life on the handheld: start-up, the title screen,
// the main loop and the end sequence. Returns 0 after the orderly end, 1
// when its EEPROM save failed. Installs the end handlers unless the
// program's `main` did (then they stay), and removes what it installed.
#pragma once

int vlx_main();
