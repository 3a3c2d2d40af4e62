// The ends of a run other than L and R: SIGINT, SIGTERM and SIGHUP, a
// closed window, and the emergency end when a request is not honoured.
#pragma once

struct eeprom_file_status;

// For one run of the emulator: SIGPIPE is ignored (a lost standard output
// costs only the messages) and the end signals request the end;
// `remove_end_handlers` puts the previous handlers back.
void install_end_handlers();
void remove_end_handlers();

// Requests the orderly end: the main loop leaves at its next pass. A second
// request, or a first one that the main loop has not honoured within
// `end_grace_seconds` (the emulation stuck inside one slice), ends the
// process at once: the EEPROM is saved as it stands, the second core held
// in reset, exit status 0 (1 when the save fails). Async-signal-safe; does
// nothing while the handlers are not installed.
void request_end();
bool end_requested();
inline constexpr unsigned end_grace_seconds = 2;

// What the emergency end may do, as the run gets there: save the EEPROM
// once it has been loaded, stop the second core once it was started, and
// leave the orderly end's save alone once that has finished.
void end_eeprom_loaded(const eeprom_file_status* status);
void end_second_arm_started();
// The main loop has been left: a pending request is honoured.
void end_loop_left();
void end_eeprom_saved(bool saved);
