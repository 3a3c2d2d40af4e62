// The emulator's whole life on the handheld: start-up, the title screen,
// the main loop and the end sequence. Returns 0 after the orderly end.
#pragma once

int vlx_main();
