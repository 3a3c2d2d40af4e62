// The ends of a run: L and R, the end signals SIGINT, SIGTERM and SIGHUP, a
// closed or lost window, and the end at once when a request is not honoured
// in time.
// One end sequence serves them all: save the EEPROM, stop the second core,
// say goodbye.
#pragma once

#include <signal.h>

#include <cstdint>

struct eeprom_file_status;

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file opened later takes their numbers (and the messages). The program's
// `main` calls it before anything else.
void open_standard_descriptors();

// Installs the end handlers: the end signals request the end, SIGPIPE is
// ignored (a lost standard output costs only the messages). The program's
// `main` calls it first thing and keeps them to the last: once the end
// sequence has saved, and when the process exits, the end signals are
// ignored. True when this call installed them.
bool install_end_handlers();
// Puts the handlers found at installation back and cancels the end's
// timer: for a run inside a longer-lived process (the tests).
void remove_end_handlers();

// Requests the orderly end: the main loop leaves at its next pass. A second
// request, or a first one that the run has not ended within
// `end_grace_seconds` (the emulation stuck inside one slice), ends the
// process at once through the rest of the end sequence. The end signals
// reach only the main thread, so all of this runs there. Async-signal-safe;
// does nothing while the handlers are not installed.
void request_end();
// The same from another thread of ours: the request goes to the main thread
// as an end signal.
void request_end_from_thread();
bool end_requested();
inline constexpr unsigned end_grace_seconds = 2;

// From now on L and R held together in the button levels given (active
// low) request the end like an end signal, also while the emulation is stuck
// inside one slice: the end's timer reads them every `end_tick_ms`.
void end_on_buttons(const volatile uint16_t* levels);
inline constexpr unsigned end_tick_ms = 50;

// What the end sequence may do, as the run gets there: stop the second core
// once it was started, save the EEPROM once it has been loaded (`status`
// lives in static storage: the end may read it in a signal handler).
void end_second_arm_started();
void end_eeprom_loaded(const eeprom_file_status* status);
// The end sequence's stop of the second core alone, without its line: for
// an end that skips the sequence (the process ends by a signal that is no
// end signal). Async-signal-safe. An exit without the sequence stops it too.
void end_stop_second_arm();

// The orderly end once the main loop has been left: the end sequence, bounded
// like a request (after `end_grace_seconds` the rest of it runs at once).
// Returns the exit status: 0, or 1 when the save failed.
int end_run();

// Runs `stop` when the process exits, after the end signals have been set
// to be ignored and before the libraries are torn down: for the threads a
// program starts. Up to four.
void stop_at_exit(void (*stop)());

// Holds the end signals and the end's timer back on the calling thread
// while it lives. A thread started meanwhile keeps them held for good, so
// that they reach only the main thread.
class end_signals_held {
 public:
  end_signals_held();
  ~end_signals_held();
  end_signals_held(const end_signals_held&) = delete;
  end_signals_held& operator=(const end_signals_held&) = delete;

 private:
  sigset_t previous_;
};
