// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/engine_thread.hpp"

#include <pthread.h>

#include <system_error>
#include <utility>

namespace morvanta {

// Runs jobs on one detached thread, which sleeps until start() fills the job slot under the mutex.
// The loop empties the slot, then calls the job and its ended callback in that order. There is a
// single slot, not a queue, so a second start() before pickup would replace the first job.
EngineThread& EngineThread::instance() {
  // Never destroyed: its thread waits for work until the process ends.
  static EngineThread* const thread = new EngineThread();
  return *thread;
}

EngineThread::EngineThread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackBytes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t id;
  const int error = pthread_create(&id, &attributes, &EngineThread::threadMain, this);
  pthread_attr_destroy(&attributes);
  if (error != 0) throw std::system_error(error, std::generic_category(), "cannot start the engine thread");
}

void* EngineThread::threadMain(void* self) {
  static_cast<EngineThread*>(self)->loop();
  return nullptr;
}

void EngineThread::start(std::function<void()> job, std::function<void()> ended) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = std::move(job);
    ended_ = std::move(ended);
  }
  wake_.notify_one();
}

void EngineThread::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return static_cast<bool>(job_); });
    // Exchanged for null, not just moved from: the wait above tests job_ for emptiness, and a
    // moved-from std::function may still be non-empty.
    std::function<void()> job = std::exchange(job_, nullptr);
    std::function<void()> ended = std::exchange(ended_, nullptr);
    // Released so that start() need not wait for a running job.
    lock.unlock();
    job();
    ended();
    lock.lock();
  }
}

}  // namespace morvanta
