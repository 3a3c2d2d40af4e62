// RiscHandlerTable: the 65,536 handlers by name, in word order.
#include <cstdio>

#include "risc/risc_family.h"

// Each handler takes the state and the instruction word; extern "C" gives each handler its
// unmangled name.
#define JAGRISC_DECLARE_HANDLER(f1, f2, F, T1, T2) \
  extern "C" RiscHandlerResult JAGRISC_HANDLER_NAME(F, T1, f1, T2, f2)(JagRISCState*, uint32_t);
#define JAGRISC_DECLARE_OPCODE(op, F, T1, T2) JAGRISC_EACH_WORD(JAGRISC_DECLARE_HANDLER, F, T1, T2)
JAGRISC_OPCODES(JAGRISC_DECLARE_OPCODE)

#define JAGRISC_TABLE_ENTRY(f1, f2, F, T1, T2) JAGRISC_HANDLER_NAME(F, T1, f1, T2, f2),
#define JAGRISC_TABLE_OPCODE(op, F, T1, T2) JAGRISC_EACH_WORD(JAGRISC_TABLE_ENTRY, F, T1, T2)

const std::array<RiscHandler, risc_handler_count> RiscHandlerTable = {{JAGRISC_OPCODES(JAGRISC_TABLE_OPCODE)}};

// Takes the family and tags from the opcode's map entry, then field 1 (bits 9-5) and field 2 (bits
// 4-0): word 0x8823 has opcode 34, field 1 = 1, field 2 = 3; snprintf truncates to size.
void JagRISC_HandlerName(uint32_t word, char* buffer, std::size_t size) {
  const jagrisc::opcode_info& info = jagrisc::opcode_map[risc_opcode_of(word)];
  std::snprintf(buffer, size, "JagRISC_%s_%s%u_%s%u", info.family, info.tag1, (word >> 5) & 31, info.tag2,
                word & 31);
}
