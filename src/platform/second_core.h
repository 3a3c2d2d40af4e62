// The simulated handheld's ARM940T: the program in its code space runs on
// the ARM946 model of the Unicorn CPU emulator (the model with a protection
// unit like the ARM940T's), over the same memory the main core maps.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace handheld::arm_core {

// Second-core addresses of what the core shares with the main core (bank 2:
// address A is physical 0x2000000 + A).
inline constexpr uint32_t code_space = 0x000000;
inline constexpr uint32_t code_space_size = 0x100000;
inline constexpr uint32_t tom_record = 0x100000;
inline constexpr uint32_t tom_record_block_size = 0x80000;
inline constexpr uint32_t main_ram = 0x200000;
inline constexpr uint32_t main_ram_size = 0x200000;
inline constexpr uint32_t framebuffer0 = 0x1101000;
inline constexpr uint32_t framebuffer0_size = 0x26000;  // 153,600 bytes in whole pages
inline constexpr uint32_t bank_span = framebuffer0 + framebuffer0_size;

// Powers the core on at its reset vector over `bank`, the host view of its
// addresses 0 to bank_span - 1. `picture_taken` is called on the core's
// thread whenever the program takes a render request. False (with a
// message on standard error) when the emulator library refuses.
bool power_on(uint8_t* bank, void (*picture_taken)());
// Holds the core in reset: the engine and what it translated are dropped.
void power_off();
bool powered();

// Runs the core until `stop` is set. While the program waits for a request
// the host thread sleeps in short steps, as the real core's poll costs no
// one anything.
void run(const std::atomic<bool>& stop);

// Runs the core until it has taken the pending request and cleared op_busy,
// or until it has run `budget` instructions. True when it answered.
bool run_until_answered(uint64_t budget);

// Instructions executed since power-on, in the last run_until_answered,
// and the exceptions that sent the program back to its reset code.
uint64_t instructions();
uint64_t instructions_last_answer();
uint32_t restarts();

// A system-control coprocessor register (MRC p15, 0, <r>, crn, crm, opc2);
// nullopt while the core is off.
std::optional<uint32_t> cp15(uint32_t crn, uint32_t crm, uint32_t opc2);

}  // namespace handheld::arm_core
