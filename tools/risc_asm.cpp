// risc-asm: assembles a GPU program for a cartridge.
// Usage: risc-asm <origin, hexadecimal> <source> <output>
// The output holds the program's 16-bit words, big-endian, as the 68000
// reads them from the cartridge.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "risc_assembler.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: risc-asm <origin, hexadecimal> <source> <output>\n");
    return 2;
  }
  char* end = nullptr;
  // Parses the origin as hexadecimal. The checks reject an empty argument, trailing characters
  // such as 'F03000g', and values too large for 32 bits.
  const unsigned long origin = std::strtoul(argv[1], &end, 16);
  if (*argv[1] == '\0' || *end != '\0' || origin > 0xFFFFFFFFul) {
    std::fprintf(stderr, "risc-asm: bad origin %s\n", argv[1]);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "risc-asm: cannot read %s\n", argv[2]);
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Both assembler passes run inside risc_assemble. error holds the first line that failed.
  const risc_program program = risc_assemble(static_cast<uint32_t>(origin), source);
  if (!program.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", argv[2], program.error.c_str());
    return 1;
  }
  // Each word is written high byte first, so 0x9801 becomes the bytes 0x98 then 0x01.
  std::vector<char> bytes;
  for (const uint16_t word : program.words) {
    bytes.push_back(static_cast<char>(word >> 8));
    bytes.push_back(static_cast<char>(word & 0xFF));
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // A failed write shows only after close. The partial output is then removed so no truncated
  // program is left behind.
  if (!out) {
    std::fprintf(stderr, "risc-asm: cannot write %s\n", argv[3]);
    std::remove(argv[3]);
    return 1;
  }
  return 0;
}
