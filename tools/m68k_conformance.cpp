// Runs 68000 single-step test files (gzip JSON) through the interpreter's
// run entry: loads each test's state into a flat 16 MB memory, runs one
// instruction and compares registers, SR, PC, RAM and the cycle count.
//
//   m68k-conformance [-v] [--known FILE] PATH...
//
// PATH is a .json.gz file or a folder of them. FILE lists test names (one a
// line, '#' starts a comment) whose expected results are known to be wrong;
// they are run but not counted. The last line is "N passed, M failed"; the
// exit status is 0 when nothing failed.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "m68k/cpu/m68k_cpu.h"
#include "m68k_plain_bus.h"

namespace {

// Sixteen megabytes. wrap masks every bus address to this size, so 0x1000004 lands on byte 4.
constexpr uint32_t memory_size = 1u << 24;

// The bus: 16 MB holding big-endian words as host-order 16-bit words (byte
// A at offset A ^ 1), so instruction words are read through the host pointer.
std::vector<uint8_t> memory(memory_size);
// Every poke appends here, including the test's own initial RAM and prefetch words. run_file can
// then zero just those bytes, so each test starts on all-zero memory without clearing 16 MB.
std::vector<uint32_t> touched;  // addresses written, cleared after each test
m68k_cpu_context context;

// These names serve both as JSON keys and as mismatch labels. a7 is absent because the tests give
// it as usp and ssp.
const char* const data_names[8] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"};
const char* const address_names[7] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6"};

inline uint32_t wrap(uint32_t a) { return a & (memory_size - 1); }
inline uint8_t peek(uint32_t a) { return memory[wrap(a) ^ 1]; }
// The wrapped address is recorded before the store, so the cleanup loop can index memory[a ^ 1]
// directly. Only the low byte of v is kept.
inline void poke(uint32_t a, uint32_t v) {
  touched.push_back(wrap(a));
  memory[wrap(a) ^ 1] = static_cast<uint8_t>(v);
}

uint32_t read8(uint32_t a) { return peek(a); }
// Values are built byte by byte, high byte first, so no alignment is required: 0x12 at A and 0x34
// at A+1 read as 0x1234.
uint32_t read16(uint32_t a) { return (static_cast<uint32_t>(peek(a)) << 8) | peek(a + 1); }
uint32_t read32(uint32_t a) { return (read16(a) << 16) | read16(a + 2); }
void write8(uint32_t a, uint32_t v) { poke(a, v); }
void write16(uint32_t a, uint32_t v) {
  poke(a, v >> 8);
  poke(a + 1, v);
}
void write32(uint32_t a, uint32_t v) {
  write16(a, v >> 16);
  write16(a + 2, v);
}

// This is the bus's check_pc hook. It turns host pointer p back into a bus address using the
// current mem_base and wraps it to 24 bits. It then re-points mem_base and the fetch window at all
// of memory and returns the host pointer for that address.
uintptr_t check_pc(uintptr_t p) {
  const uint32_t a = static_cast<uint32_t>(p - static_cast<uintptr_t>(context.mem_base)) & (memory_size - 1);
  const uintptr_t base = reinterpret_cast<uintptr_t>(memory.data());
  context.mem_base = static_cast<intptr_t>(base);
  context.fetch_start = base;
  context.fetch_limit = base + memory_size;
  return base + a;
}

// Converts between the 68000 SR and the context's split form. status_high keeps trace, supervisor
// and interrupt mask (mask 0xA7); flags keeps N and Z in place with C at bit 1 and V at bit 0; X
// sits in bit 29 of x_flag. SR 0x2711 sets status_high 0x27, flags 0x02 and x_flag 1 << 29, and
// get rebuilds 0x2711.
struct Sr {
  static void set(m68k_cpu_context& c, uint32_t sr) {
    c.status_high = static_cast<uint8_t>((sr >> 8) & 0xA7);
    c.flags = static_cast<uint8_t>((sr & 0xC) | ((sr & 1) << 1) | ((sr >> 1) & 1));
    c.x_flag = (sr & 0x10) ? 1u << 29 : 0;
  }
  static uint32_t get(const m68k_cpu_context& c) {
    return (static_cast<uint32_t>(c.status_high) << 8) | ((c.x_flag >> 29) & 1 ? 0x10 : 0) | (c.flags & 0xC) |
           ((c.flags >> 1) & 1) | ((c.flags & 1) << 1);
  }
};

// Attaching the bus clears the whole context, so it must come first and every register is set
// after it. SR bit 13 (supervisor) picks which of usp and ssp becomes a7 and which is parked in
// other_sp. The RAM pairs and the two prefetch words go through poke, so cleanup erases them too.
void load_state(const nlohmann::json& s) {
  m68k_attach_plain_bus(context, {read8, read16, read32, write8, write16, write32, check_pc});
  for (int i = 0; i < 8; ++i) context.d[i] = s.at(data_names[i]).get<uint32_t>();
  for (int i = 0; i < 7; ++i) context.a[i] = s.at(address_names[i]).get<uint32_t>();
  const uint32_t sr = s.at("sr").get<uint32_t>();
  Sr::set(context, sr);
  const uint32_t usp = s.at("usp").get<uint32_t>(), ssp = s.at("ssp").get<uint32_t>();
  context.a[7] = (sr & 0x2000) ? ssp : usp;
  context.other_sp = (sr & 0x2000) ? usp : ssp;
  for (const auto& pair : s.at("ram")) poke(pair.at(0).get<uint32_t>(), pair.at(1).get<uint32_t>());
  const uint32_t pc = s.at("pc").get<uint32_t>();
  write16(pc, s.at("prefetch").at(0).get<uint32_t>());
  write16(pc + 2, s.at("prefetch").at(1).get<uint32_t>());
  // mem_base is still zero after the clear, so check_pc receives the plain bus address and also
  // sets up the fetch window.
  context.pc = check_pc(static_cast<uintptr_t>(context.mem_base) + pc);
}

// Compares the state with the expected one; returns the names of what differs.
std::vector<std::string> compare(const nlohmann::json& f, int32_t cycles, int32_t length, bool verbose) {
  std::vector<std::string> diffs;
  auto check = [&](const std::string& what, uint32_t got, uint32_t want) {
    if (got == want) return;
    diffs.push_back(what);
    if (verbose) std::printf("    %s: got %08X want %08X\n", what.c_str(), got, want);
  };
  for (int i = 0; i < 8; ++i) check(data_names[i], context.d[i], f.at(data_names[i]).get<uint32_t>());
  for (int i = 0; i < 7; ++i) check(address_names[i], context.a[i], f.at(address_names[i]).get<uint32_t>());
  // The supervisor bit of the SR read back here decides which of a7 and other_sp is compared as
  // usp and which as ssp, as in load_state.
  const uint32_t sr = Sr::get(context);
  const bool s = sr & 0x2000;
  check("usp", s ? context.other_sp : context.a[7], f.at("usp").get<uint32_t>());
  check("ssp", s ? context.a[7] : context.other_sp, f.at("ssp").get<uint32_t>());
  check("sr", sr, f.at("sr").get<uint32_t>());
  // The program counter is 24 bits wide: the 68000 drives 24 address lines.
  const uint32_t pc = static_cast<uint32_t>(context.pc - static_cast<uintptr_t>(context.mem_base));
  check("pc", pc & 0xFFFFFF, f.at("pc").get<uint32_t>() & 0xFFFFFF);
  // Only the addresses listed in the expected state are checked, byte by byte. Any number of wrong
  // bytes adds a single 'ram' difference.
  bool ram_ok = true;
  for (const auto& pair : f.at("ram")) {
    const uint32_t a = pair.at(0).get<uint32_t>();
    const uint32_t want = pair.at(1).get<uint32_t>();
    if (peek(a) != want) {
      ram_ok = false;
      if (verbose) std::printf("    ram %06X: got %02X want %02X\n", a, peek(a), want);
    }
  }
  if (!ram_ok) diffs.push_back("ram");
  // The caller passes the cycle counter already negated, as the count the instruction used.
  check("cycles", static_cast<uint32_t>(cycles), static_cast<uint32_t>(length));
  return diffs;
}

// A file that cannot be opened gives an empty string, which run_file then fails to parse and
// counts as one failure.
std::string read_gzip(const std::string& path) {
  std::string out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return out;
  char buffer[1 << 16];
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  gzclose(f);
  return out;
}

struct Totals {
  long passed = 0, failed = 0, known = 0;
};

// A JSON error inside one test marks it 'format' and the loop goes on. The touched bytes are
// zeroed whatever happened, even after a partly loaded state.
void run_file(const std::string& path, const std::set<std::string>& known, bool verbose, Totals& totals) {
  const std::string text = read_gzip(path);
  nlohmann::json tests;
  try {
    tests = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    std::printf("%s: cannot parse (%s)\n", path.c_str(), e.what());
    ++totals.failed;
    return;
  }
  long passed = 0, failed = 0, skipped = 0;
  std::map<std::string, int> reasons;
  for (const auto& t : tests) {
    std::string name;
    std::vector<std::string> diffs;
    bool is_known = false;
    try {
      name = t.at("name").get<std::string>();
      is_known = known.count(name) != 0;
      const bool show = verbose && !is_known;
      load_state(t.at("initial"));
      // Because the counter is zeroed first, its negation after the run is what the instruction
      // cost, which is compared with the test's length.
      context.cycles = 0;
      m68k_execute(&context);
      if (show) std::printf("  %s\n", name.c_str());
      diffs = compare(t.at("final"), -context.cycles, t.at("length").get<int32_t>(), show);
    } catch (const nlohmann::json::exception& e) {
      diffs.push_back("format");
      if (verbose) std::printf("  %s: malformed test (%s)\n", name.c_str(), e.what());
    }
    // A known test counts as known whether it passed, failed or was malformed.
    if (is_known) {
      ++skipped;
    } else if (diffs.empty()) {
      ++passed;
    } else {
      ++failed;
      for (const auto& d : diffs) ++reasons[d];
      if (verbose) std::printf("  FAILED %s\n", name.c_str());
    }
    for (uint32_t a : touched) memory[a ^ 1] = 0;
    touched.clear();
  }
  // Reasons sort by count, largest first, with ties by name in reverse order. The top three are
  // printed, e.g. '; most failed: sr 5, cycles 5, pc 2'.
  std::string most;
  std::vector<std::pair<int, std::string>> sorted;
  for (const auto& [k, v] : reasons) sorted.emplace_back(v, k);
  std::sort(sorted.rbegin(), sorted.rend());
  for (size_t i = 0; i < sorted.size() && i < 3; ++i) {
    most.append(i ? ", " : "; most failed: ");
    most.append(sorted[i].second);
    most.append(" ");
    most.append(std::to_string(sorted[i].first));
  }
  std::printf("%s: %ld passed, %ld failed", std::filesystem::path(path).filename().c_str(), passed, failed);
  if (skipped) std::printf(", %ld known", skipped);
  std::printf("%s\n", most.c_str());
  totals.passed += passed;
  totals.failed += failed;
  totals.known += skipped;
}

// A missing file gives an empty set. Text after '#' is dropped and the rest trimmed; blank lines
// are skipped and repeated names are kept once.
std::set<std::string> read_known(const std::string& path) {
  std::set<std::string> names;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.erase(0, 1);
    if (!line.empty()) names.insert(line);
  }
  return names;
}

}  // namespace

// Arguments are handled in order: a later --known replaces an earlier one, a folder adds its
// .json.gz files sorted by name, and any other existing path is taken whatever its extension. Exit
// 2 marks a usage error. Otherwise 0 means nothing failed, with an unparsable file counting as one
// failure.
int main(int argc, char** argv) {
  bool verbose = false;
  std::set<std::string> known;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-v") {
      verbose = true;
    } else if (arg == "--known" && i + 1 < argc) {
      const std::string path = argv[++i];
      if (!std::filesystem::exists(path)) {
        std::fprintf(stderr, "m68k-conformance: no file %s\n", path.c_str());
        return 2;
      }
      known = read_known(path);
    } else if (std::filesystem::is_directory(arg)) {
      std::vector<std::string> found;
      for (const auto& e : std::filesystem::directory_iterator(arg)) {
        const std::string p = e.path().string();
        if (p.size() > 8 && p.compare(p.size() - 8, 8, ".json.gz") == 0) found.push_back(p);
      }
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else if (std::filesystem::exists(arg)) {
      files.push_back(arg);
    } else {
      std::fprintf(stderr, "m68k-conformance: no file or folder %s\n", arg.c_str());
      return 2;
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: m68k-conformance [-v] [--known FILE] PATH...\n");
    return 2;
  }
  // The opcode table is built once, before any test runs.
  m68k_build_opcode_table();
  Totals totals;
  for (const auto& f : files) run_file(f, known, verbose, totals);
  if (totals.known) std::printf("%ld known exceptions not counted\n", totals.known);
  std::printf("%ld passed, %ld failed\n", totals.passed, totals.failed);
  return totals.failed == 0 ? 0 : 1;
}
