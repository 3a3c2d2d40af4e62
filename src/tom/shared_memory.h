// The memory the two cores share: where each part lies in physical memory,
// where the second core sees it, and the handshake words in the Tom record.
// Freestanding: the second core's program includes it as well as the main
// program and its simulation.
#pragma once

#include <cstdint>

#include "tom/tom_record.h"

namespace shared_memory {

// Physical addresses and lengths.
inline constexpr uint32_t code_space_physical = 0x2000000;  // the second core's code space
inline constexpr uint32_t code_space_size = 0x100000;
inline constexpr uint32_t tom_record_physical = 0x2100000;  // the Tom record's block
inline constexpr uint32_t tom_block_size = 0x80000;
inline constexpr uint32_t ram_physical = 0x2200000;  // main RAM of the emulated console
inline constexpr uint32_t ram_size = 0x200000;
inline constexpr uint32_t output_physical = 0x3101000;  // framebuffer 0: the rendered pictures

// The second core runs with the memory bank that places its address 0 at
// the start of its code space.
inline constexpr uint32_t second_core_bank = 2;
inline constexpr uint32_t second_core_bank_size = 0x1000000;
inline constexpr uint32_t second_core_base = second_core_bank * second_core_bank_size;
constexpr uint32_t second_core_address(uint32_t physical) { return physical - second_core_base; }

inline constexpr uint32_t second_core_tom_record = second_core_address(tom_record_physical);
inline constexpr uint32_t second_core_ram = second_core_address(ram_physical);
inline constexpr uint32_t second_core_output = second_core_address(output_physical);

// The handshake words, as the second core's program and its simulation
// reach them from the record's address.
inline constexpr uint32_t op_busy_offset = offsetof(tom_struct, op_busy);
inline constexpr uint32_t op_request_offset = offsetof(tom_struct, op_request);

static_assert(second_core_base == code_space_physical, "the second core's address 0 is its code space");
static_assert(second_core_tom_record == code_space_size, "the Tom record follows the code space");
static_assert(tom_record_physical + tom_block_size <= ram_physical, "the Tom record's block ends before main RAM");
static_assert(sizeof(tom_struct) <= tom_block_size);
static_assert(ram_physical + ram_size <= output_physical, "main RAM ends before the output");
static_assert(op_busy_offset == 0 && op_request_offset == 4, "the handshake words come first, each its own word");

}  // namespace shared_memory
