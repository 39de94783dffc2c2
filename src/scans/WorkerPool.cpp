/*
 * Runs tasks from the window thread on threads that start on the first post and share one queue
 * under one mutex, or inline when the count is zero or the pool is stopping. forEachIndex spreads
 * a counted loop over helper tasks and the caller in chunks of 256. shutdown lets queued tasks
 * drain before it joins, and setThreadCount resets the flags so that the next post starts fresh
 * threads.
 */
#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace vantorix {

WorkerPool& WorkerPool::instance() {
    static WorkerPool pool;
    return pool;
}

WorkerPool::WorkerPool() : m_count(int(std::max(1u, std::thread::hardware_concurrency()))) {}

WorkerPool::~WorkerPool() {
    shutdown();
}

void WorkerPool::setThreadCount(int count) {
    shutdown();
    std::lock_guard lock(m_mutex);
    // A negative count becomes 0, the inline mode.
    m_count = std::max(0, count);
    m_started = false;
    m_stopping = false;
}

int WorkerPool::threadCount() const {
    std::lock_guard lock(m_mutex);
    return m_count;
}

void WorkerPool::start() {
    m_started = true;
    // Called from post with m_mutex held, so each new thread blocks in run until post releases the
    // lock.
    for (int i = 0; i < m_count; ++i)
        m_threads.emplace_back([this] { run(); });
}

void WorkerPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            start();
        if (m_count == 0 || m_stopping) {
            // No threads: run here, outside the lock.
        } else {
            m_tasks.push_back(std::move(task));
            m_wake.notify_one();
            return;
        }
    }
    task();
}

void WorkerPool::forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body) {
    constexpr std::size_t kChunk = 256;
    struct Shared {
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable done;
        int running = 0;
    };
    const auto shared = std::make_shared<Shared>();
    const auto work = [shared, count, &body] {
        for (std::size_t from; (from = shared->next.fetch_add(kChunk)) < count;)
            for (std::size_t i = from; i < std::min(count, from + kChunk); ++i)
                body(i);
    };
    // Helpers only for whole chunks: 1000 indices with 8 threads give min(8, 1000 / 256 = 3) = 3
    // helpers plus the caller; below 256 indices the caller works alone.
    const int helpers = int(std::min<std::size_t>(std::size_t(threadCount()), count / kChunk));
    shared->running = helpers;
    for (int h = 0; h < helpers; ++h)
        post([shared, work] {
            work();
            std::lock_guard lock(shared->mutex);
            if (--shared->running == 0)
                shared->done.notify_all();
        });
    work();
    // `body` lives on this caller's stack: wait until no helper can call it any more.
    std::unique_lock lock(shared->mutex);
    shared->done.wait(lock, [&] { return shared->running == 0; });
}

void WorkerPool::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            // Woken with an empty queue only when stopping, because the wait wakes on queued tasks
            // first; so shutdown drains the queue before the threads end.
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

void WorkerPool::shutdown() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (auto& t : threads)
        t.join();
}

} // namespace vantorix
