#include "WorkerPool.h"

#include <algorithm>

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

void WorkerPool::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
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
