// The simulated handheld's ARM940T: the program in its code space runs on
// the ARM946 model of the Unicorn CPU emulator (the model with a protection
// unit like the ARM940T's), over the same memory the main core maps.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/simulated/occurrence.h"

namespace handheld::arm_core {

// What the core tells the simulation, on the core's thread: the program
// has taken a render request (set op_busy), or finished it (cleared it).
// What it asks, threaded: whether the main core has asked for a picture
// that the program has not taken, and the requests a resting program naps
// until.
struct core_hooks {
  void (*picture_taken)() = nullptr;
  void (*picture_finished)() = nullptr;
  bool (*request_untaken)() = nullptr;
  occurrence* requests = nullptr;
};

// Powers the core on at its reset vector over `bank`, the host view of its
// addresses 0 to `span` - 1 (the memory the main core maps). The program
// keeps the Tom record's address in its word at `record_word`; the core
// follows the handshake there. A program that has not answered a render
// request after `answer_bound` instructions (naps and restarts count too,
// see arm940_core.cpp; threaded, counted from when the core first finds
// the request untaken) never will, nor one that spins in a `b .` or is
// restarted while it draws: the process then ends with a message and
// status 255. False (with a message on standard error) when the emulator
// library refuses.
bool power_on(uint8_t* bank, uint32_t span, uint32_t record_word, uint64_t answer_bound, const core_hooks& hooks);
// Holds the core in reset: the engine and what it translated are dropped.
void power_off();
bool powered();

// Runs the core until `stop` is set. While the program waits for a request
// the host thread naps until the next one; while it cannot go on
// (restarted by an exception since its last picture, or spinning in place)
// it naps in short steps, as the real core's poll costs no one anything.
void run(const std::atomic<bool>& stop);

// Runs the core until it has taken the pending request and cleared
// op_busy. False when the core is off.
bool run_until_answered();

// Every exception the program takes sends it back to its reset code; the
// first is reported on standard error ("second core: undefined instruction
// at 0x3AFC"), then the count at most once a second.

// Instructions executed since power-on, in the last run_until_answered,
// and the exceptions that sent the program back to its reset code.
uint64_t instructions();
uint64_t instructions_last_answer();
uint32_t restarts();

// A system-control coprocessor register (MRC p15, 0, <r>, crn, crm, opc2);
// nullopt while the core is off.
std::optional<uint32_t> cp15(uint32_t crn, uint32_t crm, uint32_t opc2);

}  // namespace handheld::arm_core
