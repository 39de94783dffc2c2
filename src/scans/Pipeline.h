#pragma once

#include "Enumeration.h"
#include "WorkerPool.h"
#include "common/Window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vantorix {

using CandidateSource = std::function<std::optional<Candidate>()>;

CandidateSource treeWalkSource(const QString& folderText);
CandidateSource listSource(std::vector<Candidate> candidates);

// Candidates are enumerated on the window thread, measured on the worker pool a few
// ahead, and handed back strictly in enumeration order. While the window thread waits for
// the next result it keeps processing events.
template <class Result> class OrderedPipeline {
  public:
    using Work = std::function<Result(const Candidate&)>;
    struct Item {
        Candidate candidate;
        std::optional<Result> value; // empty when the work failed
        std::exception_ptr error;
    };

    OrderedPipeline(CandidateSource source, Work work, Window& window)
        : m_source(std::move(source)), m_work(std::move(work)), m_window(window),
          m_ahead(std::max(1, WorkerPool::instance().threadCount()) * 4), m_pace(std::make_shared<Pace>()) {}

    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    // The next candidate with its result, or nothing at the end (or when the window closes or
    // the user stops the scan; work still in flight finishes on the workers and is dropped).
    std::optional<Item> next() {
        fill();
        if (m_inFlight.empty())
            return std::nullopt;
        Pending& front = m_inFlight.front();
        if (!waitFor(*front.slot))
            return std::nullopt;
        Item item{std::move(front.slot->candidate), std::move(front.slot->value), front.slot->error};
        m_inFlight.pop_front();
        fill();
        return item;
    }

    // True once every candidate of the source was handed out: the enumeration was complete.
    bool finished() const { return m_exhausted && m_inFlight.empty(); }

  private:
    // The candidates of one task share one wake-up: the window thread, when it waits, is woken
    // once per task rather than once per candidate (a switch of threads costs more than a
    // lookup in the cache).
    struct Signal {
        std::mutex mutex;
        std::condition_variable ready;
    };
    struct Slot {
        Candidate candidate;
        std::shared_ptr<Signal> signal;
        std::atomic<bool> done{false}; // value and error are written before, read after
        std::optional<Result> value;
        std::exception_ptr error;
    };
    struct Pending {
        std::shared_ptr<Slot> slot;
    };

    // What the work has cost so far, summed by the workers.
    struct Pace {
        std::atomic<std::int64_t> nanoseconds{0};
        std::atomic<std::int64_t> items{0};
    };

    // Work per candidate ranges from a cache lookup (microseconds) to a full decode (tens of
    // milliseconds). A task takes as many consecutive candidates as make about this much work,
    // so that hand-overs between threads stay rare at cache speed while a slow picture still
    // holds back no other.
    static constexpr std::int64_t kTaskNanoseconds = 500'000;
    static constexpr int kMaxTaskItems = 64;

    int taskItems() const {
        const std::int64_t items = m_pace->items.load(std::memory_order_relaxed);
        if (items < 8)
            return 1;
        const std::int64_t each =
            std::max<std::int64_t>(1, m_pace->nanoseconds.load(std::memory_order_relaxed) / items);
        return int(std::clamp<std::int64_t>(kTaskNanoseconds / each, 1, kMaxTaskItems));
    }

    void fill() {
        for (;;) {
            const int perTask = taskItems();
            if (m_exhausted || int(m_inFlight.size()) >= m_ahead * perTask)
                return;
            std::vector<std::shared_ptr<Slot>> task;
            task.reserve(std::size_t(perTask));
            auto signal = std::make_shared<Signal>();
            while (int(task.size()) < perTask) {
                std::optional<Candidate> c = m_source();
                if (!c) {
                    m_exhausted = true;
                    break;
                }
                // Written here before the task is posted, read by the worker, taken back once done.
                auto slot = std::make_shared<Slot>();
                slot->candidate = std::move(*c);
                slot->signal = signal;
                m_inFlight.push_back(Pending{slot});
                task.push_back(std::move(slot));
            }
            if (task.empty())
                return;
            WorkerPool::instance().post([task = std::move(task), signal, work = m_work, pace = m_pace] {
                for (const std::shared_ptr<Slot>& slot : task) {
                    const auto started = std::chrono::steady_clock::now();
                    std::optional<Result> value;
                    std::exception_ptr error;
                    try {
                        value.emplace(work(slot->candidate));
                    } catch (...) {
                        error = std::current_exception();
                    }
                    pace->nanoseconds.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                    std::chrono::steady_clock::now() - started)
                                                    .count(),
                                                std::memory_order_relaxed);
                    pace->items.fetch_add(1, std::memory_order_relaxed);
                    slot->value = std::move(value);
                    slot->error = error;
                    slot->done.store(true, std::memory_order_release);
                    // A waiter that finds a finished candidate does not sleep; one that came
                    // too early is woken at the first or the last of the task.
                    if (slot == task.front() || slot == task.back()) {
                        std::lock_guard lock(signal->mutex);
                        signal->ready.notify_all();
                    }
                }
            });
        }
    }

    bool waitFor(Slot& slot) {
        for (;;) {
            if (slot.done.load(std::memory_order_acquire))
                return true;
            {
                std::unique_lock lock(slot.signal->mutex);
                if (slot.signal->ready.wait_for(lock, std::chrono::milliseconds(10),
                                                [&] { return slot.done.load(std::memory_order_acquire); }))
                    return true;
            }
            m_window.processEvents();
            if (m_window.closing() || m_window.stopRequested())
                return false;
        }
    }

    CandidateSource m_source;
    Work m_work;
    Window& m_window;
    int m_ahead; // tasks in flight
    std::shared_ptr<Pace> m_pace;
    bool m_exhausted = false;
    std::deque<Pending> m_inFlight;
};

} // namespace vantorix
