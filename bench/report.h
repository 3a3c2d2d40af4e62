// How the bench programs print their timed benchmarks: for each one, a line
// of what it measures, then its figure in words beside what it is compared
// with. This takes the place of the library's table, and with it of the
// library's notes on its own build (Debian's package warns that it "was
// built as DEBUG", which has no bearing on the code timed here).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct bench_note {
  const char* benchmark;  // the registered name
  const char* measures;   // what one benchmark measures, a line
  const char* unit;       // what it counts as items, plural ("pixels")
  // Items per second of what the figure is compared with, and what that is
  // (reference 0: nothing).
  double reference = 0;
  const char* compared_with = "";
  // A figure other than items per second (null: items per second).
  std::string (*figure)(const benchmark::BenchmarkReporter::Run& run) = nullptr;
};

// 912182 as "912,182".
inline std::string grouped(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// A count in words: "912,182", "18.4 million".
inline std::string in_words(double n) {
  char text[64];
  if (n >= 1e9) {
    std::snprintf(text, sizeof text, "%.2f billion", n / 1e9);
  } else if (n >= 1e7) {
    std::snprintf(text, sizeof text, "%.1f million", n / 1e6);
  } else if (n >= 1e6) {
    std::snprintf(text, sizeof text, "%.2f million", n / 1e6);
  } else if (n >= 100) {
    return grouped(static_cast<uint64_t>(n + 0.5));
  } else {
    std::snprintf(text, sizeof text, "%.1f", n);
  }
  return text;
}

// "<rate> <unit> per second: <n> times <what>".
inline std::string rate_figure(double per_second, const char* unit, double reference, const char* compared_with) {
  std::string line = in_words(per_second) + " " + unit + " per second";
  if (reference > 0) {
    const double ratio = per_second / reference;
    char times[32];
    std::snprintf(times, sizeof times, ratio < 10 ? "%.2f" : "%.1f", ratio);
    line += std::string(": ") + (ratio < 100 ? std::string(times) : grouped(static_cast<uint64_t>(ratio + 0.5))) +
            " times " + compared_with;
  }
  return line;
}

inline double items_per_second(const benchmark::BenchmarkReporter::Run& run) {
  const auto found = run.counters.find("items_per_second");
  return found == run.counters.end() ? 0.0 : found->second.value;
}

class bench_reporter : public benchmark::BenchmarkReporter {
 public:
  explicit bench_reporter(std::vector<bench_note> notes) : notes_(std::move(notes)) {}

  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const bench_note* note = nullptr;
      for (const bench_note& n : notes_) {
        if (name == n.benchmark) note = &n;
      }
      std::printf("%s\n", note ? note->measures : name.c_str());
      if (run.error_occurred) {
        failed_ = true;
        std::printf("  failed: %s\n", run.error_message.c_str());
        std::fprintf(stderr, "%s failed: %s\n", name.c_str(), run.error_message.c_str());
      } else if (note && note->figure) {
        std::printf("  %s\n", note->figure(run).c_str());
      } else if (note) {
        std::printf("  %s\n", rate_figure(items_per_second(run), note->unit, note->reference, note->compared_with).c_str());
      } else {
        std::printf("  %.3f %s per iteration\n", run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit));
      }
      std::fflush(stdout);
    }
  }

  bool failed() const { return failed_; }

 private:
  std::vector<bench_note> notes_;
  bool failed_ = false;
};
