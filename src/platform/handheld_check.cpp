// Whether this machine is the handheld, before anything writes to its
// physical memory.
#include <cstdio>
#include <string>

#include "platform/platform.h"

bool cpuinfo_names_arm920t(std::string_view cpuinfo) { return cpuinfo.find("ARM920T") != std::string_view::npos; }

bool runs_on_the_handheld() {
  std::FILE* file = std::fopen("/proc/cpuinfo", "r");
  if (file == nullptr) return false;
  std::string cpuinfo;
  char chunk[1024];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) cpuinfo.append(chunk, got);
  std::fclose(file);
  return cpuinfo_names_arm920t(cpuinfo);
}
