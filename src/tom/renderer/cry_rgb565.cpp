// The CrY conversion of every line-buffer entry, built at compile time.
#include "tom/renderer/cry_tables.h"

namespace {

constexpr std::array<uint16_t, 0x10000> make_cry_rgb565() {
  std::array<uint16_t, 0x10000> table{};
  for (uint32_t v = 0; v < table.size(); ++v) table[v] = cry_to_rgb565(static_cast<uint16_t>(v));
  return table;
}

}  // namespace

constinit const std::array<uint16_t, 0x10000> cry_rgb565 = make_cry_rgb565();
