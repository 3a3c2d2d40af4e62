// Something that happens in the simulated handheld and that its threads
// nap until (a render request, an answer, a change of the inputs): a count
// of its occurrences. A waiter takes the count before it looks at what it
// waits for, then naps until the count moves or the bound passes, so no
// occurrence is missed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace handheld {

class occurrence {
 public:
  uint64_t count() const { return count_.load(std::memory_order_acquire); }

  void happened() {
    {
      std::lock_guard lock(mutex_);
      count_.fetch_add(1, std::memory_order_acq_rel);
    }
    moved_.notify_all();
  }

  // Naps until the count differs from `seen`, at most `bound`.
  template <class Rep, class Period>
  void wait(uint64_t seen, std::chrono::duration<Rep, Period> bound) {
    std::unique_lock lock(mutex_);
    moved_.wait_for(lock, bound, [&] { return count_.load(std::memory_order_acquire) != seen; });
  }

 private:
  std::atomic<uint64_t> count_{0};
  std::mutex mutex_;
  std::condition_variable moved_;
};

}  // namespace handheld
