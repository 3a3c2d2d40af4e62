// Runs RISC single-instruction test vectors (gzip JSON) through the run loop
// and compares the resulting state and memory.
//
//   risc-conformance [--opcodes N,N,...] [--verbose] <file or folder>...
//
// --opcodes keeps the vectors whose instructions all belong to the listed
// opcodes (the instruction, a branch's delay slot, a MOVE's look-ahead load).
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/memory.h"
#include "risc/risc.h"

namespace {

using nlohmann::json;

struct options {
  std::set<uint32_t> opcodes;  // empty: all
  bool verbose = false;
  std::vector<std::string> paths;
};

// Appends the decompressed text. Returns false when the file cannot be opened or gzread reports an
// error with a negative count, as opposed to 0 at end of stream.
bool read_gzip(const std::string& path, std::string& text) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[1 << 16];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  const bool ok = n == 0;
  gzclose(file);
  return ok;
}

// Host word of a bus address in main RAM or a local RAM; null elsewhere.
uint8_t* host_buffer(uint32_t address, uint32_t& offset) {
  // Subtracting the base as unsigned makes an address below it wrap to a large value. One
  // comparison therefore checks both ends of each region; the base plus 4 gives offset 4.
  if (address < ram_size) {
    offset = address;
    return jaguar_ram;
  }
  if (address - gpu_local_ram_base < gpu_local_ram_size) {
    offset = address - gpu_local_ram_base;
    return gpu_local_ram;
  }
  if (address - dsp_local_ram_base < dsp_local_ram_size) {
    offset = address - dsp_local_ram_base;
    return dsp_local_ram;
  }
  return nullptr;
}

// Returns false for an address in none of the three RAMs, and run_vector then rejects the whole
// vector.
bool store_word(uint32_t address, uint16_t word) {
  uint32_t offset;
  uint8_t* host = host_buffer(address, offset);
  if (!host) return false;
  store_host_word(host, offset, word);
  return true;
}

// The value is read as 64-bit and cut to its low 32 bits.
uint32_t u32(const json& j, const char* key) { return static_cast<uint32_t>(j.at(key).get<uint64_t>()); }

// The active bank is derived from flags: 0 while the imask bit is set, otherwise the page bit.
// ctrl, spinlock and last_jr_pc are reset so nothing carries over from the previous vector on the
// same processor.
void load_state(JagRISCState* s, const json& in) {
  const json& regs = in.at("regs");
  const json& alt = in.at("alt");
  for (int i = 0; i < 32; ++i) {
    s->regs[i] = static_cast<uint32_t>(regs.at(i).get<uint64_t>());
    s->alt_regs[i] = static_cast<uint32_t>(alt.at(i).get<uint64_t>());
  }
  s->flags = u32(in, "flags");
  s->z_flag = static_cast<uint8_t>(u32(in, "z"));
  s->c_flag = static_cast<uint8_t>(u32(in, "c"));
  s->n_flag = static_cast<uint8_t>(u32(in, "n"));
  s->mac_lo = u32(in, "mac_lo");
  s->mac_hi = u32(in, "mac_hi");
  s->divctrl = u32(in, "divctrl");
  s->remainder = u32(in, "remainder");
  s->pc = u32(in, "pc");
  s->bank = (s->flags & risc_flags_imask) ? 0 : (s->flags & risc_flags_page);
  s->ctrl = risc_ctrl_go;
  s->spinlock = 0;
  s->last_jr_pc = 0;
}

// Compares one field; appends a note on a mismatch.
void expect(std::string& notes, const char* field, uint32_t got, uint32_t want) {
  if (got == want) return;
  char line[128];
  std::snprintf(line, sizeof line, " %s=%08X(want %08X)", field, got, want);
  notes += line;
}

// Runs one vector; returns an empty string when it passes.
std::string run_vector(const json& test) {
  // Order matters: the memory words are stored first, then the state is loaded and one step is
  // run. A vector whose cpu is anything but 'dsp' runs on the GPU. Afterwards every address in
  // both memory lists is zeroed, so the next vector finds RAM clear.
  const json& in = test.at("initial");
  const json& out = test.at("final");
  JagRISCState* s = test.at("cpu").get<std::string>() == "dsp" ? &dsp_state : &gpu_state;
  std::string notes;
  for (const json& m : in.at("mem")) {
    if (!store_word(static_cast<uint32_t>(m.at(0).get<uint64_t>()), static_cast<uint16_t>(m.at(1).get<uint64_t>())))
      return " memory address outside RAM";
  }
  load_state(s, in);
  const uint32_t executed = s->executed;
  JagRISC_Run(s, 1);

  expect(notes, "pc", s->pc, u32(out, "pc"));
  for (int i = 0; i < 32; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "R%02d", i);
    expect(notes, name, s->regs[i], static_cast<uint32_t>(out.at("regs").at(i).get<uint64_t>()));
    std::snprintf(name, sizeof name, "A%02d", i);
    expect(notes, name, s->alt_regs[i], static_cast<uint32_t>(out.at("alt").at(i).get<uint64_t>()));
  }
  expect(notes, "z", s->z_flag, u32(out, "z"));
  expect(notes, "c", s->c_flag, u32(out, "c"));
  expect(notes, "n", s->n_flag, u32(out, "n"));
  expect(notes, "mac_lo", s->mac_lo, u32(out, "mac_lo"));
  expect(notes, "mac_hi", s->mac_hi, u32(out, "mac_hi"));
  expect(notes, "divctrl", s->divctrl, u32(out, "divctrl"));
  expect(notes, "remainder", s->remainder, u32(out, "remainder"));
  expect(notes, "flags", s->flags, u32(out, "flags"));
  const uint32_t steps = s->executed - executed;
  // One or two steps are accepted, covering an instruction run together with a delay slot or
  // look-ahead. Any other count is reported against 1.
  if (steps != 1 && steps != 2) expect(notes, "executed", steps, 1);
  for (const json& m : out.at("mem")) {
    const uint32_t address = static_cast<uint32_t>(m.at(0).get<uint64_t>());
    uint32_t offset;
    const uint8_t* host = host_buffer(address, offset);
    char name[32];
    std::snprintf(name, sizeof name, "mem[%06X]", address);
    // An expected address outside RAM reads as 0xFFFFFFFF, which is above any 16-bit word, so it
    // is always reported.
    expect(notes, name, host ? load_host_word(host, offset) : 0xFFFFFFFF, static_cast<uint32_t>(m.at(1).get<uint64_t>()));
  }
  // Clear what this vector touched for the next one.
  for (const json& m : out.at("mem")) store_word(static_cast<uint32_t>(m.at(0).get<uint64_t>()), 0);
  for (const json& m : in.at("mem")) store_word(static_cast<uint32_t>(m.at(0).get<uint64_t>()), 0);
  return notes;
}

// Word at an address in the vector's initial memory list.
bool initial_word(const json& test, uint64_t address, uint32_t& word) {
  for (const json& m : test.at("initial").at("mem")) {
    if (m.at(0).get<uint64_t>() == address) {
      word = static_cast<uint32_t>(m.at(1).get<uint64_t>());
      return true;
    }
  }
  return false;
}

// Whether every instruction the vector may run belongs to a selected opcode:
// the word at pc, a branch's delay slot, and a load that a MOVE runs ahead.
bool selected(const json& test, const std::set<uint32_t>& opcodes) {
  // A vector with no word at its pc is never run, even with no filter. The opcode is the top six
  // bits, word >> 10.
  uint64_t pc = test.at("initial").at("pc").get<uint64_t>();
  uint32_t word = 0;
  if (!initial_word(test, pc, word)) return false;
  if (opcodes.empty()) return true;
  if (!opcodes.count(word >> 10)) return false;
  // Opcodes 52 and 53 are the ones checked for a delay slot. A missing delay-slot word does not
  // exclude the vector.
  if ((word >> 10) == 52 || (word >> 10) == 53) {
    pc += 2;
    if (!initial_word(test, pc, word)) return true;
    if (!opcodes.count(word >> 10)) return false;
  }
  uint32_t next = 0;
  // After opcode 34, the next word counts only if its opcode is 39, 40 or 41 (0x9C00, 0xA000,
  // 0xA400 shifted down ten) and its low five bits equal bits 5 to 9 of word. For example, 0x8862
  // followed by 0xA003 also needs opcode 40 selected.
  if ((word >> 10) == 34 && initial_word(test, pc + 2, next)) {
    const uint32_t op = next & 0xFC00;
    const bool ahead = (op == 0x9C00 || op == 0xA000 || op == 0xA400) && (next & 31) == ((word >> 5) & 31);
    if (ahead && !opcodes.count(next >> 10)) return false;
  }
  return true;
}

// Items are decimal opcodes 0 to 63, split at commas. Empty items from ',,' or a trailing comma
// are skipped, and a list with no item at all is refused. The loop ends once start passes one
// beyond the last item.
bool parse_opcodes(const char* text, std::set<uint32_t>& opcodes) {
  std::string list(text);
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string item = list.substr(start, comma - start);
    if (!item.empty()) {
      char* end = nullptr;
      const unsigned long op = std::strtoul(item.c_str(), &end, 10);
      if (*end != 0 || op > 63) return false;
      opcodes.insert(static_cast<uint32_t>(op));
    }
    start = comma + 1;
  }
  return !opcodes.empty();
}

void usage() {
  std::fprintf(stderr, "usage: risc-conformance [--opcodes N,N,...] [--verbose] <file.json.gz or folder>...\n");
}

}  // namespace

int main(int argc, char** argv) {
  options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--opcodes" && i + 1 < argc) {
      if (!parse_opcodes(argv[++i], opt.opcodes)) {
        std::fprintf(stderr, "risc-conformance: bad opcode list '%s'\n", argv[i]);
        return 2;
      }
    } else if (arg == "--verbose") {
      opt.verbose = true;
    } else if (!arg.empty() && arg[0] == '-') {
      usage();
      return 2;
    } else {
      opt.paths.push_back(arg);
    }
  }
  if (opt.paths.empty()) {
    usage();
    return 2;
  }

  std::vector<std::string> files;
  for (const std::string& path : opt.paths) {
    std::error_code ec;
    // The error_code overloads keep a missing path from throwing. A path that is not a folder is
    // taken as a file and reported later if it cannot be read.
    if (std::filesystem::is_directory(path, ec)) {
      std::vector<std::string> found;
      for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
        const std::string name = entry.path().string();
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".json.gz") == 0) found.push_back(name);
      }
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else {
      files.push_back(path);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "risc-conformance: no test files found\n");
    return 2;
  }

  // The main RAM buffer lives for the whole run. jaguar_ram points at it before the memory map is
  // built and both processors are initialised.
  static std::vector<uint8_t> ram(ram_size);
  jaguar_ram = ram.data();
  initialise_fast_memory_map();
  JagRISC_Init(&gpu_state, 0);
  JagRISC_Init(&dsp_state, 1);

  uint64_t passed = 0, failed = 0;
  bool unreadable = false;
  for (const std::string& file : files) {
    std::string text;
    json tests;
    // Parsing runs without exceptions. A decompression error, malformed JSON or a top level other
    // than an array marks the file unreadable and skips it.
    if (!read_gzip(file, text) || (tests = json::parse(text, nullptr, false)).is_discarded() || !tests.is_array()) {
      std::printf("%s: cannot read\n", file.c_str());
      unreadable = true;
      continue;
    }
    uint64_t file_passed = 0, file_failed = 0;
    for (const json& test : tests) {
      if (!selected(test, opt.opcodes)) continue;
      const std::string notes = run_vector(test);
      if (notes.empty()) {
        ++file_passed;
      } else {
        ++file_failed;
        // Without --verbose, only the first 20 failures of each file are printed; all of them are
        // counted.
        if (opt.verbose || file_failed <= 20)
          std::printf("FAIL %s (%s):%s\n", test.value("name", "?").c_str(), test.value("cpu", "?").c_str(),
                      notes.c_str());
      }
    }
    std::printf("%s: %llu passed, %llu failed\n", file.c_str(), static_cast<unsigned long long>(file_passed),
                static_cast<unsigned long long>(file_failed));
    passed += file_passed;
    failed += file_failed;
  }
  std::printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(passed),
              static_cast<unsigned long long>(failed));
  std::fflush(stdout);
  // Exit 1 also happens when no vector passed, for instance when the opcode filter selects none.
  return (failed || unreadable || passed == 0) ? 1 : 0;
}
