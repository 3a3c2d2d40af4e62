// The RISC opcode map: opcode, family, and the tags of the two operand
// fields in handler names (r register, n immediate or offset, c condition,
// x unused). One line per opcode, in opcode order; the build reads these
// lines too (src/risc/CMakeLists.txt), so keep their shape.
#pragma once

#define JAGRISC_OPCODES(X)        \
  X(0, ADD, r, r)                 \
  X(1, ADDC, r, r)                \
  X(2, ADDQ, n, r)                \
  X(3, ADDQT, n, r)               \
  X(4, SUB, r, r)                 \
  X(5, SUBC, r, r)                \
  X(6, SUBQ, n, r)                \
  X(7, SUBQT, n, r)               \
  X(8, NEG, x, r)                 \
  X(9, AND, r, r)                 \
  X(10, OR, r, r)                 \
  X(11, XOR, r, r)                \
  X(12, NOT, x, r)                \
  X(13, BTST, n, r)               \
  X(14, BSET, n, r)               \
  X(15, BCLR, n, r)               \
  X(16, MULT, r, r)               \
  X(17, IMULT, r, r)              \
  X(18, IMULTN, r, r)             \
  X(19, RESMAC, x, r)             \
  X(20, IMACN, r, r)              \
  X(21, DIV, r, r)                \
  X(22, ABS, x, r)                \
  X(23, SH, r, r)                 \
  X(24, SHLQ, n, r)               \
  X(25, SHRQ, n, r)               \
  X(26, SHA, r, r)                \
  X(27, SHARQ, n, r)              \
  X(28, ROR, r, r)                \
  X(29, RORQ, n, r)               \
  X(30, CMP, r, r)                \
  X(31, CMPQ, n, r)               \
  X(32, SAT8, x, x)               \
  X(33, SAT16, x, r)              \
  X(34, MOVE, r, r)               \
  X(35, MOVEQ, n, r)              \
  X(36, MOVETA, r, r)             \
  X(37, MOVEFA, r, r)             \
  X(38, MOVEI, x, r)              \
  X(39, LOADB, r, r)              \
  X(40, LOADW, r, r)              \
  X(41, LOAD, r, r)               \
  X(42, LOADP, x, x)              \
  X(43, LOAD_R14N, n, r)          \
  X(44, LOAD_R15N, n, r)          \
  X(45, STOREB, r, r)             \
  X(46, STOREW, r, r)             \
  X(47, STORE, r, r)              \
  X(48, STOREP, x, x)             \
  X(49, STORE_R14N, n, r)         \
  X(50, STORE_R15N, n, r)         \
  X(51, MOVE_PC, x, r)            \
  X(52, JUMP, r, c)               \
  X(53, JR, n, c)                 \
  X(54, MMULT, x, x)              \
  X(55, MTOI, x, x)               \
  X(56, NORMI, x, x)              \
  X(57, NOP, x, x)                \
  X(58, LOAD_R14R, r, r)          \
  X(59, LOAD_R15R, r, r)          \
  X(60, STORE_R14R, r, r)         \
  X(61, STORE_R15R, r, r)         \
  X(62, SAT24, x, x)              \
  X(63, PACKUNPACK, x, x)

#include <cstdint>

// The opcodes by family name: risc_opcode::MOVE is 34.
namespace risc_opcode {
#define JAGRISC_OPCODE_NAME(op, F, T1, T2) F = op,
enum : uint32_t { JAGRISC_OPCODES(JAGRISC_OPCODE_NAME) };
#undef JAGRISC_OPCODE_NAME
}  // namespace risc_opcode

// Instruction words: the opcode in bits 15-10, field 1 in bits 9-5, field 2
// in bits 4-0.
inline constexpr uint32_t risc_opcode_shift = 10;
inline constexpr uint32_t risc_opcode_mask = 0xFC00;
inline constexpr uint32_t risc_words_per_opcode = 1u << risc_opcode_shift;
constexpr uint32_t risc_word(uint32_t opcode, uint32_t field1 = 0, uint32_t field2 = 0) {
  return opcode << risc_opcode_shift | field1 << 5 | field2;
}
constexpr uint32_t risc_opcode_of(uint32_t word) { return (word & risc_opcode_mask) >> risc_opcode_shift; }
static_assert(risc_word(risc_opcode::NOP) == 0xE400 && risc_word(risc_opcode::MOVE, 1, 3) == 0x8823);
