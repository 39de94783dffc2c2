#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vantorix {

// The threads that open, decode and measure candidates ahead of the window thread.
// With zero threads, work runs inline on the caller's thread.
class WorkerPool {
  public:
    static WorkerPool& instance();

    // 0 runs everything inline. Default: one per core. When the pool is already running,
    // what is queued runs first and the threads are replaced; call it only while no scan runs.
    void setThreadCount(int count);
    int threadCount() const;
    void post(std::function<void()> task);
    // Calls `body(i)` for every i below `count`, on the workers and the calling thread at once,
    // and returns when all calls returned. `body` must not throw.
    void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body);
    // Runs what is queued, then joins the threads. Call before the image library shuts down.
    void shutdown();

    ~WorkerPool();

  private:
    WorkerPool();
    void start();
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    int m_count;
    bool m_started = false;
    bool m_stopping = false;
};

} // namespace vantorix
