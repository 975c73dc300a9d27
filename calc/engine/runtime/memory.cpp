// SPDX-License-Identifier: GPL-3.0-or-later
// The memory bound of a calculation: a thread samples the program's resident
// size while a calculation runs and interrupts the engine when the
// calculation has grown it by more than the bound. The engine then unwinds
// and frees what it built, and the calculation fails with a limit failure.
// (A bound set on the process itself would make the number library's
// allocations fail in the middle of its work, which it does not survive.)

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

std::uint64_t residentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long long size = 0, resident = 0;
  const int n = std::fscanf(f, "%llu %llu", &size, &resident);
  std::fclose(f);
  if (n != 2) return 0;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// 2 GiB, or a quarter of the physical memory where that is less. The
// environment variable MORVANTA_MEMORY_LIMIT_MB replaces it (for tests).
std::uint64_t computeLimit() {
  if (const char* v = std::getenv("MORVANTA_MEMORY_LIMIT_MB")) {
    char* end = nullptr;
    const unsigned long long mb = std::strtoull(v, &end, 10);
    if (end != v && *end == '\0' && mb > 0) return mb * kMiB;
  }
  std::uint64_t limit = 2048 * kMiB;
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    const std::uint64_t quarter = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 4;
    if (quarter < limit) limit = quarter;
  }
  return limit;
}

class MemoryWatch {
 public:
  static MemoryWatch& instance() {
    static MemoryWatch* watch = new MemoryWatch();  // lives until exit; its thread is detached
    return *watch;
  }

  void start() {
    // Memory that earlier calculations freed goes back to the system first,
    // so that the baseline is what the program really holds.
    ::malloc_trim(0);
    std::lock_guard<std::mutex> lock(mutex_);
    baseline_ = residentBytes();
    reached_ = false;
    watching_ = true;
    cv_.notify_one();
  }

  void stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    watching_ = false;
  }

  bool reached() const { return reached_; }

  std::uint64_t limit() const { return limit_; }

 private:
  MemoryWatch() : limit_(computeLimit()) { std::thread([this] { loop(); }).detach(); }

  void loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      if (!watching_) {
        cv_.wait(lock);
        continue;
      }
      cv_.wait_for(lock, std::chrono::milliseconds(50));
      if (!watching_ || reached_) continue;
      const std::uint64_t now = residentBytes();
      if (now > baseline_ && now - baseline_ > limit_) {
        reached_ = true;
        interruptForMemoryLimit();
      }
    }
  }

  const std::uint64_t limit_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool watching_ = false;
  std::uint64_t baseline_ = 0;
  std::atomic<bool> reached_{false};
};

}  // namespace

void startMemoryWatch() { MemoryWatch::instance().start(); }
void stopMemoryWatch() { MemoryWatch::instance().stop(); }
bool memoryLimitReached() { return MemoryWatch::instance().reached(); }

std::string memoryLimitMessage() {
  return "the calculation needed more than " + std::to_string(MemoryWatch::instance().limit() / kMiB) +
         " MiB of memory and was stopped";
}

}  // namespace morvanta::engine::detail
