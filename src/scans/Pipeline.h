#pragma once

#include "Enumeration.h"
#include "WorkerPool.h"
#include "common/Window.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vantorix {

using CandidateSource = std::function<std::optional<Candidate>()>;

CandidateSource treeWalkSource(const QString& folderText);
CandidateSource listSource(std::vector<Candidate> candidates);

// Candidates are enumerated on the window thread, measured on the worker pool a few
// ahead, and handed back strictly in enumeration order. While the window thread waits for
// the next result it keeps processing events.
template <class Result>
class OrderedPipeline {
public:
    using Work = std::function<Result(const Candidate&)>;
    struct Item {
        Candidate candidate;
        std::optional<Result> value; // empty when the work failed
        std::exception_ptr error;
    };

    OrderedPipeline(CandidateSource source, Work work, Window& window)
        : m_source(std::move(source)), m_work(std::move(work)), m_window(window),
          m_ahead(std::max(1, WorkerPool::instance().threadCount()) * 4) {}

    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    // The next candidate with its result, or nothing at the end (or when the window closes).
    std::optional<Item> next() {
        fill();
        if (m_inFlight.empty())
            return std::nullopt;
        Pending& front = m_inFlight.front();
        if (!waitFor(*front.slot))
            return std::nullopt;
        Item item{std::move(front.candidate), std::move(front.slot->value), front.slot->error};
        m_inFlight.pop_front();
        fill();
        return item;
    }

    // True once every candidate of the source was handed out: the enumeration was complete.
    bool finished() const { return m_exhausted && m_inFlight.empty(); }

private:
    struct Slot {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        std::optional<Result> value;
        std::exception_ptr error;
    };
    struct Pending {
        Candidate candidate;
        std::shared_ptr<Slot> slot;
    };

    void fill() {
        while (!m_exhausted && int(m_inFlight.size()) < m_ahead) {
            std::optional<Candidate> c = m_source();
            if (!c) {
                m_exhausted = true;
                break;
            }
            auto slot = std::make_shared<Slot>();
            m_inFlight.push_back(Pending{*c, slot});
            WorkerPool::instance().post([slot, work = m_work, candidate = std::move(*c)] {
                std::optional<Result> value;
                std::exception_ptr error;
                try {
                    value.emplace(work(candidate));
                } catch (...) {
                    error = std::current_exception();
                }
                std::lock_guard lock(slot->mutex);
                slot->value = std::move(value);
                slot->error = error;
                slot->done = true;
                slot->ready.notify_all();
            });
        }
    }

    bool waitFor(Slot& slot) {
        for (;;) {
            {
                std::unique_lock lock(slot.mutex);
                if (slot.ready.wait_for(lock, std::chrono::milliseconds(10), [&] { return slot.done; }))
                    return true;
            }
            m_window.processEvents();
            if (m_window.closing())
                return false;
        }
    }

    CandidateSource m_source;
    Work m_work;
    Window& m_window;
    int m_ahead;
    bool m_exhausted = false;
    std::deque<Pending> m_inFlight;
};

} // namespace vantorix
