// An ARM920T cycle model for qemu-arm, as a TCG plugin: estimates the cycles
// the handheld's main core takes for the instructions qemu runs.
//
// The pipeline follows the ARM9TDMI's timings: data processing 1 cycle, +1
// with a register-specified shift, +2 when it writes the pc; loads 1, their
// result a cycle later (two for bytes and halfwords), so the next
// instruction that reads it waits; +2 when they load the pc; stores 1;
// LDM and STM one cycle a register (two at least); MUL and MLA 1 + m and
// 2 + m cycles, the long forms one more, m the multiplier's early
// termination (1 to 4 steps); taken branches 3 cycles; SWP 2; SWI 3. An
// instruction whose condition fails takes 1 cycle.
//
// Memory: 16 KB instruction and data caches, 64-way, 32-byte lines,
// round-robin replacement; the data cache writes back and allocates on reads
// only; a store that misses it goes to a 4-entry write buffer; reads that
// miss wait for the buffer to drain. 64-entry instruction and data TLBs,
// a miss walks two descriptors. The program's shared file mappings (its
// /dev/mem windows, from its own mmap2 calls) are uncached and unbuffered:
// every access waits for the memory. Memory costs at two assumptions, low
// and high: a line fill 20 or 40 cycles, an uncached access 13 or 26; the
// multiplier's m is 1 at the low assumption and 4 at the high one (qemu's
// plugin interface shows no register values).
//
// Arguments (-plugin libarm920.so,key=value,...):
//   marker=<address>  counts from hit `from` of this instruction up to hit
//   from=<n> to=<n>   `to` (the marker included at the start, not at the end);
//                     without a marker the whole run is counted
//   units=<file>      address ranges by unit: "<start> <end> own|library <name>"
//                     a line, hex addresses; library units are also charged
//                     to the unit that called them
//   out=<file>        where the report goes (qemu's log by default)
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "qemu_plugin_api.h"

extern "C" {
[[gnu::visibility("default")]] extern const int qemu_plugin_version;
const int qemu_plugin_version = 1;
}

namespace {

// ---- Instructions ----

enum class kind : uint8_t { data, multiply, load, store, load_multiple, store_multiple, branch, branch_exchange, swap, swi, thumb };

struct insn_info {
  uint32_t pc = 0;
  uint32_t size = 4;
  uint32_t unit = 0;
  kind what = kind::data;
  uint8_t condition = 14;
  uint8_t base = 1;         // multiply at the low assumption; registers of LDM and STM
  bool register_shift = false;
  bool may_write_pc = false;
  int8_t loaded = -1;       // register a load writes, -1 for none
  uint8_t latency = 0;      // cycles after the next issue the loaded value comes
  uint16_t reads = 0;       // registers read at issue
};

constexpr uint8_t always = 14;

void data_processing(insn_info& i, uint32_t w, bool immediate) {
  const uint32_t opcode = (w >> 21) & 15;
  const bool test = opcode >= 8 && opcode <= 11;
  if (opcode != 13 && opcode != 15) i.reads |= static_cast<uint16_t>(1u << ((w >> 16) & 15));
  if (!immediate) {
    i.reads |= static_cast<uint16_t>(1u << (w & 15));
    if (w & 0x10) {
      i.register_shift = true;
      i.reads |= static_cast<uint16_t>(1u << ((w >> 8) & 15));
    }
  }
  i.may_write_pc = !test && ((w >> 12) & 15) == 15;
}

insn_info decode(uint32_t w, uint32_t pc) {
  insn_info i;
  i.pc = pc;
  i.condition = static_cast<uint8_t>(w >> 28);
  auto reg = [w](int shift) { return (w >> shift) & 15; };
  auto read = [&i](uint32_t r) { i.reads |= static_cast<uint16_t>(1u << r); };
  if (i.condition == 15) return i;  // none in ARMv4T code
  switch ((w >> 25) & 7) {
    case 0:
      if ((w & 0x0FC000F0) == 0x00000090) {
        i.what = kind::multiply;
        i.base = (w & (1u << 21)) ? 2 : 1;
        read(reg(0));
        read(reg(8));
        if (w & (1u << 21)) read(reg(12));
      } else if ((w & 0x0F8000F0) == 0x00800090) {
        i.what = kind::multiply;
        i.base = (w & (1u << 21)) ? 3 : 2;
        read(reg(0));
        read(reg(8));
        if (w & (1u << 21)) {
          read(reg(12));
          read(reg(16));
        }
      } else if ((w & 0x0FB00FF0) == 0x01000090) {
        i.what = kind::swap;
        read(reg(16));
        read(reg(0));
        i.loaded = static_cast<int8_t>(reg(12));
        i.latency = (w & (1u << 22)) ? 2 : 1;
      } else if ((w & 0x0FFFFFF0) == 0x012FFF10) {
        i.what = kind::branch_exchange;
        read(reg(0));
        i.may_write_pc = true;
      } else if ((w & 0x0E000090) == 0x00000090 && (w & 0x60) != 0) {
        read(reg(16));
        if (!(w & (1u << 22))) read(reg(0));
        if (w & (1u << 20)) {
          i.what = kind::load;
          i.loaded = static_cast<int8_t>(reg(12));
          i.latency = 2;
          i.may_write_pc = reg(12) == 15;
        } else {
          i.what = kind::store;
          read(reg(12));
        }
      } else {
        data_processing(i, w, false);
      }
      break;
    case 1:
      data_processing(i, w, true);
      break;
    case 2:
    case 3:
      if (((w >> 25) & 7) == 3 && (w & 0x10)) break;  // undefined
      read(reg(16));
      if (((w >> 25) & 7) == 3) read(reg(0));
      if (w & (1u << 20)) {
        i.what = kind::load;
        i.loaded = static_cast<int8_t>(reg(12));
        i.latency = (w & (1u << 22)) ? 2 : 1;
        i.may_write_pc = reg(12) == 15;
      } else {
        i.what = kind::store;
        read(reg(12));
      }
      break;
    case 4: {
      const uint32_t list = w & 0xFFFF;
      read(reg(16));
      i.base = static_cast<uint8_t>(std::max(std::popcount(list), 2));
      if (w & (1u << 20)) {
        i.what = kind::load_multiple;
        if (list != 0) i.loaded = static_cast<int8_t>(31 - std::countl_zero(list));
        i.latency = 1;
        i.may_write_pc = (list & 0x8000) != 0;
      } else {
        i.what = kind::store_multiple;
        if (list != 0) read(static_cast<uint32_t>(std::countr_zero(list)));
      }
      break;
    }
    case 5:
      i.what = kind::branch;
      i.may_write_pc = true;
      break;
    case 7:
      if (w & (1u << 24)) i.what = kind::swi;
      break;
    default:
      break;  // coprocessor transfers: none in the program
  }
  return i;
}

// ---- Caches, TLBs, the write buffer ----

// 16 KB, 64-way, 32-byte lines: 8 sets of 64 lines, round-robin.
class cache {
 public:
  static constexpr int sets = 8;
  static constexpr int ways = 64;
  // Whether the line is present; marks it dirty on a write hit.
  bool lookup(uint32_t line, bool write) {
    set_state& s = sets_[line & (sets - 1)];
    for (int w = 0; w < ways; ++w) {
      if (s.tags[w] == line) {
        if (write) s.dirty[w] = true;
        return true;
      }
    }
    return false;
  }
  // Brings the line in; whether the line it replaced was dirty.
  bool fill(uint32_t line) {
    set_state& s = sets_[line & (sets - 1)];
    const int w = s.next;
    s.next = (s.next + 1) % ways;
    const bool dirty = s.tags[w] != empty && s.dirty[w];
    s.tags[w] = line;
    s.dirty[w] = false;
    return dirty;
  }

 private:
  static constexpr uint32_t empty = 0xFFFFFFFF;
  struct set_state {
    std::array<uint32_t, ways> tags;
    std::array<bool, ways> dirty{};
    int next = 0;
    set_state() { tags.fill(empty); }
  };
  std::array<set_state, sets> sets_;
};

// 64 entries, fully associative, round-robin; 4 KB pages.
class tlb {
 public:
  bool hit(uint32_t page) {
    if (page == last_) return true;
    for (uint32_t p : pages_) {
      if (p == page) {
        last_ = page;
        return true;
      }
    }
    pages_[next_] = page;
    next_ = (next_ + 1) % pages_.size();
    last_ = page;
    return false;
  }

 private:
  std::array<uint32_t, 64> pages_ = [] {
    std::array<uint32_t, 64> a;
    a.fill(0xFFFFFFFF);
    return a;
  }();
  std::size_t next_ = 0;
  uint32_t last_ = 0xFFFFFFFF;
};

// The memory costs of one assumption, and its clock.
struct assumption {
  uint64_t line_fill;
  uint64_t uncached;
  uint64_t multiply_steps;  // the multiplier's m
  uint64_t clock = 0;
  std::deque<uint64_t> buffer;  // completion times of the write buffer's entries

  void retire() {
    while (!buffer.empty() && buffer.front() <= clock) buffer.pop_front();
  }
  void drain() {
    if (!buffer.empty()) clock = std::max(clock, buffer.back());
    buffer.clear();
  }
  void buffered_write(uint64_t cost) {
    retire();
    if (buffer.size() == 4) {
      clock = buffer.front();
      buffer.pop_front();
    }
    const uint64_t start = buffer.empty() ? clock : std::max(clock, buffer.back());
    buffer.push_back(start + cost);
  }
};

// ---- Units ----

struct unit_totals {
  std::string name;
  bool library = false;
  uint64_t instructions = 0, low = 0, high = 0;
  uint64_t library_instructions = 0, library_low = 0, library_high = 0;  // of library units it called
};

struct unit_range {
  uint32_t start, end, unit;
};

// ---- The model's state ----

struct window_counts {
  uint64_t instructions = 0, pipeline = 0, low = 0, high = 0;
  uint64_t taken_branches = 0, interlock_cycles = 0, icache_misses = 0, dcache_misses = 0, uncached_accesses = 0,
           tlb_misses = 0, buffered_writes = 0;
};

struct model {
  std::vector<unit_totals> units;
  std::vector<unit_range> ranges;
  std::unordered_map<uint32_t, std::unique_ptr<insn_info>> decoded;

  uint64_t marker = 0;
  bool has_marker = false;
  uint64_t from = 0, to = 0, hits = 0;
  bool counting = true;
  std::string out_path;

  std::array<assumption, 2> at = {assumption{20, 13, 1, 0, {}}, assumption{40, 26, 4, 0, {}}};
  uint64_t pipe = 0;  // pipeline cycles alone
  std::array<uint64_t, 16> ready_at{};
  const insn_info* previous = nullptr;
  uint64_t previous_issue = 0;
  uint32_t previous_accesses = 0;
  const insn_info* current = nullptr;
  uint32_t last_own_unit = 0;
  uint32_t fetch_line = 0xFFFFFFFF;
  uint32_t fetch_page = 0xFFFFFFFF;

  cache icache, dcache;
  tlb itlb, dtlb;

  struct window {
    uint32_t start, end;
  };
  std::vector<window> windows;
  uint64_t pending_map_length = 0;
  bool pending_map = false;

  window_counts counts;
};

model& m() {
  static model* the_model = new model;  // lives until the process ends
  return *the_model;
}

void charge(uint32_t unit, uint64_t instructions, uint64_t low, uint64_t high) {
  model& s = m();
  if (!s.counting) return;
  unit_totals& u = s.units[unit];
  u.instructions += instructions;
  u.low += low;
  u.high += high;
  if (u.library) {
    unit_totals& caller = s.units[s.last_own_unit];
    caller.library_instructions += instructions;
    caller.library_low += low;
    caller.library_high += high;
  }
  s.counts.instructions += instructions;
  s.counts.low += low;
  s.counts.high += high;
}

// Charges the stalls of both assumptions since the clocks read `before`.
void charge_stalls(uint32_t unit, const std::array<uint64_t, 2>& before) {
  model& s = m();
  charge(unit, 0, s.at[0].clock - before[0], s.at[1].clock - before[1]);
}

std::array<uint64_t, 2> clocks() { return {m().at[0].clock, m().at[1].clock}; }

// The previous instruction's pipeline cycles, now that the next pc tells
// whether it branched.
void finish_previous(uint32_t next_pc) {
  model& s = m();
  const insn_info* p = s.previous;
  if (p == nullptr) return;
  const bool conditional = p->condition != always;
  // An unconditional write of the pc may land on the next instruction.
  const bool pc_changed = next_pc != p->pc + p->size || (!conditional && p->may_write_pc);
  const bool no_access = s.previous_accesses == 0;
  uint64_t cycles = 1;
  uint64_t extra_high = 0;
  bool loaded = false;
  switch (p->what) {
    case kind::data:
      cycles = 1 + (p->register_shift ? 1 : 0) + (p->may_write_pc && pc_changed ? 2 : 0);
      break;
    case kind::multiply:
      cycles = p->base + s.at[0].multiply_steps;
      extra_high = s.at[1].multiply_steps - s.at[0].multiply_steps;
      break;
    case kind::load:
      if (conditional && no_access) break;
      cycles = 1 + (p->may_write_pc && pc_changed ? 2 : 0);
      loaded = true;
      break;
    case kind::store:
      break;
    case kind::load_multiple:
      if (conditional && no_access) break;
      cycles = p->base + (p->may_write_pc && pc_changed ? 2 : 0);
      loaded = true;
      break;
    case kind::store_multiple:
      if (conditional && no_access) break;
      cycles = p->base;
      break;
    case kind::branch:
    case kind::branch_exchange:
      cycles = pc_changed ? 3 : 1;
      if (pc_changed && s.counting) ++s.counts.taken_branches;
      break;
    case kind::swap:
      if (conditional && no_access) break;
      cycles = 2;
      loaded = true;
      break;
    case kind::swi:
      cycles = 3;
      break;
    case kind::thumb:
      break;
  }
  if (loaded && p->loaded >= 0 && p->loaded != 15) {
    s.ready_at[static_cast<std::size_t>(p->loaded)] = s.previous_issue + cycles + p->latency;
  }
  s.pipe += cycles;
  s.at[0].clock += cycles;
  s.at[1].clock += cycles + extra_high;
  if (s.counting) s.counts.pipeline += cycles;
  charge(p->unit, 1, cycles, cycles + extra_high);
}

void on_instruction(unsigned int, void* data) {
  model& s = m();
  const insn_info* i = static_cast<const insn_info*>(data);
  finish_previous(i->pc);
  if (s.has_marker && i->pc == s.marker) {
    ++s.hits;
    if (s.hits == s.from) s.counting = true;
    if (s.hits == s.to) s.counting = false;
  }
  if (!s.units[i->unit].library) s.last_own_unit = i->unit;

  // Interlock: a register still on its way from a load.
  uint64_t stall = 0;
  for (uint32_t r = 0; r < 16; ++r) {
    if ((i->reads >> r) & 1) stall = std::max(stall, s.ready_at[r] > s.pipe ? s.ready_at[r] - s.pipe : 0);
  }
  if (stall != 0) {
    s.pipe += stall;
    for (assumption& a : s.at) a.clock += stall;
    if (s.counting) {
      s.counts.interlock_cycles += stall;
      s.counts.pipeline += stall;
    }
    charge(i->unit, 0, stall, stall);
  }

  // The fetch.
  const uint32_t line = i->pc >> 5;
  if (line != s.fetch_line) {
    s.fetch_line = line;
    const auto before = clocks();
    const uint32_t page = i->pc >> 12;
    if (page != s.fetch_page) {
      s.fetch_page = page;
      if (!s.itlb.hit(page)) {
        for (assumption& a : s.at) a.clock += 2 * a.uncached;
        if (s.counting) ++s.counts.tlb_misses;
      }
    }
    if (!s.icache.lookup(line, false)) {
      s.icache.fill(line);
      for (assumption& a : s.at) a.clock += a.line_fill;
      if (s.counting) ++s.counts.icache_misses;
    }
    charge_stalls(i->unit, before);
  }

  s.previous = i;
  s.previous_issue = s.pipe;
  s.previous_accesses = 0;
  s.current = i;
}

bool uncached(uint32_t address) {
  for (const model::window& w : m().windows) {
    if (address >= w.start && address < w.end) return true;
  }
  return false;
}

void on_memory(unsigned int, qemu_plugin_meminfo_t info, uint64_t vaddr, void*) {
  model& s = m();
  if (s.current == nullptr) return;
  ++s.previous_accesses;
  const uint32_t address = static_cast<uint32_t>(vaddr);
  const bool store = qemu_plugin_mem_is_store(info);
  const auto before = clocks();
  if (!s.dtlb.hit(address >> 12)) {
    for (assumption& a : s.at) a.clock += 2 * a.uncached;
    if (s.counting) ++s.counts.tlb_misses;
  }
  if (uncached(address)) {
    for (assumption& a : s.at) {
      a.drain();
      a.clock += a.uncached;
    }
    if (s.counting) ++s.counts.uncached_accesses;
  } else if (store) {
    if (!s.dcache.lookup(address >> 5, true)) {
      for (assumption& a : s.at) a.buffered_write(a.uncached);
      if (s.counting) ++s.counts.buffered_writes;
    }
  } else if (!s.dcache.lookup(address >> 5, false)) {
    const bool dirty = s.dcache.fill(address >> 5);
    for (assumption& a : s.at) {
      a.drain();
      a.clock += a.line_fill;
      if (dirty) a.buffered_write(a.line_fill);
    }
    if (s.counting) ++s.counts.dcache_misses;
  }
  charge_stalls(s.current->unit, before);
}

// ---- The program's /dev/mem windows ----

constexpr int64_t mmap2_call = 192;
constexpr int64_t munmap_call = 91;
constexpr uint64_t map_shared = 0x01;
constexpr uint64_t map_anonymous = 0x20;

void on_syscall(qemu_plugin_id_t, unsigned int, int64_t number, uint64_t a1, uint64_t a2, uint64_t, uint64_t a4,
                uint64_t a5, uint64_t, uint64_t, uint64_t) {
  model& s = m();
  if (number == mmap2_call) {
    const int32_t fd = static_cast<int32_t>(a5);
    s.pending_map = fd >= 0 && (a4 & map_shared) && !(a4 & map_anonymous);
    s.pending_map_length = a2;
  } else if (number == munmap_call) {
    const uint32_t start = static_cast<uint32_t>(a1);
    const uint32_t end = static_cast<uint32_t>(a1 + a2);
    std::erase_if(s.windows, [&](const model::window& w) { return w.start >= start && w.end <= end; });
  }
}

void on_syscall_return(qemu_plugin_id_t, unsigned int, int64_t number, int64_t result) {
  model& s = m();
  if (number != mmap2_call || !s.pending_map) return;
  s.pending_map = false;
  const uint32_t address = static_cast<uint32_t>(result);
  if (address >= 0xFFFFF000u) return;  // failed
  s.windows.push_back({address, static_cast<uint32_t>(address + s.pending_map_length)});
}

// ---- Translation ----

uint32_t unit_of(uint32_t pc) {
  const std::vector<unit_range>& r = m().ranges;
  auto it = std::upper_bound(r.begin(), r.end(), pc, [](uint32_t a, const unit_range& u) { return a < u.start; });
  if (it == r.begin()) return 0;
  --it;
  return pc < it->end ? it->unit : 0;
}

void on_translation(qemu_plugin_id_t, qemu_plugin_tb* tb) {
  model& s = m();
  const std::size_t n = qemu_plugin_tb_n_insns(tb);
  for (std::size_t k = 0; k < n; ++k) {
    qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, k);
    const uint32_t pc = static_cast<uint32_t>(qemu_plugin_insn_vaddr(insn));
    std::unique_ptr<insn_info>& info = s.decoded[pc];
    if (!info) {
      const std::size_t size = qemu_plugin_insn_size(insn);
      uint32_t word = 0;
      std::memcpy(&word, qemu_plugin_insn_data(insn), std::min<std::size_t>(size, sizeof word));
      info = std::make_unique<insn_info>(size == 4 ? decode(word, pc) : insn_info{});
      info->pc = pc;
      info->size = static_cast<uint32_t>(size);
      if (size != 4) info->what = kind::thumb;
      info->unit = unit_of(pc);
    }
    qemu_plugin_register_vcpu_insn_exec_cb(insn, on_instruction, QEMU_PLUGIN_CB_NO_REGS, info.get());
    qemu_plugin_register_vcpu_mem_cb(insn, on_memory, QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_MEM_RW, nullptr);
  }
}

// ---- Report ----

void on_exit(qemu_plugin_id_t, void*) {
  model& s = m();
  finish_previous(0xFFFFFFFF);
  std::string report;
  char line[512];
  const window_counts& c = s.counts;
  std::snprintf(line, sizeof line,
                "marker_hits %llu\ninstructions %llu\npipeline_cycles %llu\ncycles_low %llu\ncycles_high %llu\n"
                "taken_branches %llu\ninterlock_cycles %llu\nicache_misses %llu\ndcache_misses %llu\n"
                "uncached_accesses %llu\nbuffered_writes %llu\ntlb_misses %llu\n",
                static_cast<unsigned long long>(s.hits), static_cast<unsigned long long>(c.instructions),
                static_cast<unsigned long long>(c.pipeline), static_cast<unsigned long long>(c.low),
                static_cast<unsigned long long>(c.high), static_cast<unsigned long long>(c.taken_branches),
                static_cast<unsigned long long>(c.interlock_cycles), static_cast<unsigned long long>(c.icache_misses),
                static_cast<unsigned long long>(c.dcache_misses), static_cast<unsigned long long>(c.uncached_accesses),
                static_cast<unsigned long long>(c.buffered_writes), static_cast<unsigned long long>(c.tlb_misses));
  report += line;
  for (const unit_totals& u : s.units) {
    std::snprintf(line, sizeof line, "unit\t%s\t%llu\t%llu\t%llu\t%llu\t%llu\t%llu\n", u.name.c_str(),
                  static_cast<unsigned long long>(u.instructions), static_cast<unsigned long long>(u.low),
                  static_cast<unsigned long long>(u.high),
                  static_cast<unsigned long long>(u.instructions + u.library_instructions),
                  static_cast<unsigned long long>(u.low + u.library_low),
                  static_cast<unsigned long long>(u.high + u.library_high));
    report += line;
  }
  if (s.out_path.empty()) {
    qemu_plugin_outs(report.c_str());
    return;
  }
  if (std::FILE* f = std::fopen(s.out_path.c_str(), "w")) {
    std::fputs(report.c_str(), f);
    std::fclose(f);
  } else {
    qemu_plugin_outs(("arm920: cannot write " + s.out_path + "\n").c_str());
  }
}

// Reads "<start> <end> own|library <name>" lines; false when the file is
// unreadable or a line is malformed.
bool read_units(const std::string& path) {
  model& s = m();
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  char line[512];
  bool good = true;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    unsigned start = 0, end = 0;
    char kind_name[16] = {};
    int used = 0;
    if (std::sscanf(line, "%x %x %15s %n", &start, &end, kind_name, &used) != 3 || used == 0) {
      good = false;
      break;
    }
    std::string name(line + used);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    auto it = std::find_if(s.units.begin(), s.units.end(), [&](const unit_totals& u) { return u.name == name; });
    uint32_t index = static_cast<uint32_t>(it - s.units.begin());
    if (it == s.units.end()) {
      s.units.push_back({.name = name, .library = std::strcmp(kind_name, "library") == 0});
    }
    s.ranges.push_back({start, end, index});
  }
  std::fclose(f);
  std::sort(s.ranges.begin(), s.ranges.end(), [](const unit_range& a, const unit_range& b) { return a.start < b.start; });
  return good;
}

}  // namespace

extern "C" [[gnu::visibility("default")]] int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t*, int argc,
                                                                    char** argv) {
  model& s = m();
  s.units.push_back({.name = "other"});
  for (int k = 0; k < argc; ++k) {
    const std::string arg = argv[k];
    const std::size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    char* end = nullptr;
    if (key == "marker" || key == "from" || key == "to") {
      const unsigned long long n = std::strtoull(value.c_str(), &end, 0);
      if (value.empty() || *end != '\0') {
        std::fprintf(stderr, "arm920: %s wants a number, not \"%s\"\n", key.c_str(), value.c_str());
        return -1;
      }
      (key == "marker" ? s.marker : key == "from" ? s.from : s.to) = n;
      if (key == "marker") s.has_marker = true;
    } else if (key == "units") {
      if (!read_units(value)) {
        std::fprintf(stderr, "arm920: cannot read the units file \"%s\"\n", value.c_str());
        return -1;
      }
    } else if (key == "out") {
      s.out_path = value;
    } else {
      std::fprintf(stderr, "arm920: unknown argument \"%s\"\n", arg.c_str());
      return -1;
    }
  }
  if (s.has_marker) {
    if (s.from == 0 || s.to <= s.from) {
      std::fprintf(stderr, "arm920: a marker wants 0 < from < to\n");
      return -1;
    }
    s.counting = false;
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, on_translation);
  qemu_plugin_register_vcpu_syscall_cb(id, on_syscall);
  qemu_plugin_register_vcpu_syscall_ret_cb(id, on_syscall_return);
  qemu_plugin_register_atexit_cb(id, on_exit, nullptr);
  return 0;
}
