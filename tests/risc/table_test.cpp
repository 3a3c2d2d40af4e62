// The instruction table: every word reaches its own named handler, and
// words without a family end the process.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "risc_fixture.h"

// This handler's run-time address is the anchor for relating nm's addresses to loaded ones.
extern "C" RiscHandlerResult JagRISC_NOP_x0_x0(JagRISCState*, uint32_t);

namespace {

// The file that holds the handlers: this program, or the shared library
// the sanitizer build links it against.
std::string handler_file() {
  // If the NOP handler lies in a different loaded object from this function, that object's path is
  // returned. Otherwise the path of this executable is used.
  Dl_info handler{};
  Dl_info test{};
  if (dladdr(reinterpret_cast<void*>(&JagRISC_NOP_x0_x0), &handler) != 0 &&
      dladdr(reinterpret_cast<void*>(&handler_file), &test) != 0 && handler.dli_fbase != test.dli_fbase &&
      handler.dli_fname != nullptr) {
    return handler.dli_fname;
  }
  // readlink does not add a terminator, hence the one byte of room and exe[n] = 0. A failure
  // yields an empty path.
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  exe[n] = 0;
  return exe;
}

// The map is empty when no path is found, popen fails or nm prints nothing. Only JagRISC_ symbols
// are kept, at the addresses nm lists.
std::map<std::string, uintptr_t> handler_symbols() {
  std::map<std::string, uintptr_t> symbols;
  const std::string file = handler_file();
  if (file.empty()) return symbols;
  const std::string command = std::string("nm --defined-only '") + file + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    unsigned long long address = 0;
    char type = 0;
    char name[400];
    // %399s keeps the name within its 400-byte buffer.
    if (std::sscanf(line, "%llx %c %399s", &address, &type, name) == 3 && std::strncmp(name, "JagRISC_", 8) == 0)
      symbols[name] = static_cast<uintptr_t>(address);
  }
  pclose(pipe);
  return symbols;
}

TEST(RiscTable, EveryWordHasItsOwnNamedHandler) {
  const auto symbols = handler_symbols();
  if (symbols.empty()) GTEST_SKIP() << "nm not available";
  const auto nop = symbols.find("JagRISC_NOP_x0_x0");
  ASSERT_NE(nop, symbols.end());
  // The load offset of the handler file; adding it to any nm address in that file gives the
  // run-time address.
  const uintptr_t slide = reinterpret_cast<uintptr_t>(&JagRISC_NOP_x0_x0) - nop->second;

  std::set<uintptr_t> distinct;
  int mismatches = 0;
  for (uint32_t word = 0; word < risc_handler_count; ++word) {
    char name[64];
    JagRISC_HandlerName(word, name, sizeof name);
    const auto it = symbols.find(name);
    const uintptr_t entry = reinterpret_cast<uintptr_t>(RiscHandlerTable[word]);
    distinct.insert(entry);
    if (it == symbols.end() || it->second + slide != entry) {
      // Only the first nine mismatches are reported, to keep the output short.
      if (++mismatches < 10) ADD_FAILURE() << "word " << std::hex << word << " " << name;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // A count equal to risc_handler_count means no two words share one table entry.
  EXPECT_EQ(distinct.size(), risc_handler_count);
}

TEST(RiscTable, NamesFollowTheFieldTags) {
  const struct {
    uint32_t word;
    const char* name;
  } cases[] = {
      {0x0023, "JagRISC_ADD_r1_r3"},       {0x0823, "JagRISC_ADDQ_n1_r3"},   {0x9823, "JagRISC_MOVEI_x1_r3"},
      {0xCC23, "JagRISC_MOVE_PC_x1_r3"},   {0xD7C0, "JagRISC_JR_n30_c0"},    {0xD3FF, "JagRISC_JUMP_r31_c31"},
      {0xE400, "JagRISC_NOP_x0_x0"},       {0xAC41, "JagRISC_LOAD_R14N_n2_r1"}, {0xFFFF, "JagRISC_PACKUNPACK_x31_x31"},
  };
  for (const auto& c : cases) {
    char name[64];
    JagRISC_HandlerName(c.word, name, sizeof name);
    EXPECT_STREQ(name, c.name);
  }
}

class RiscTableDeath : public RiscTest {};

// 0x8000 >> 10 is 32, the opcode in the top six bits.
TEST_F(RiscTableDeath, UnsupportedWordsEndTheProcess) {
  // Opcode 32 has no implementation on either processor.
  for (JagRISCState* s : {&gpu_state, &dsp_state}) {
    const uint32_t base = s->id ? 0xF1B000 : 0xF03000;
    put_words(base, {0x8000});
    EXPECT_EXIT(run_at(s, base, 1), ::testing::ExitedWithCode(255), "");
  }
}

}  // namespace
