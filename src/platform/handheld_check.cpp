// Whether this machine is the handheld, before anything writes to its
// physical memory.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace {
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// The 2.4 kernels spell it "Arm920T", later ones "ARM920T".
bool cpuinfo_names_arm920t(std::string_view cpuinfo) {
  constexpr std::string_view name = "arm920t";
  const auto same = [](char a, char b) { return lower(a) == lower(b); };
  return std::search(cpuinfo.begin(), cpuinfo.end(), name.begin(), name.end(), same) != cpuinfo.end();
}

bool runs_on_the_handheld() {
  std::FILE* file = std::fopen("/proc/cpuinfo", "r");
  if (file == nullptr) return false;
  std::string cpuinfo;
  char chunk[1024];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) cpuinfo.append(chunk, got);
  std::fclose(file);
  return cpuinfo_names_arm920t(cpuinfo);
}
