#pragma once

#include "platform/Platform.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

struct sqlite3;

namespace vantorix {

// Raised whenever the scaling path or a measure changes what a picture gives: entries
// of another version are never read, and are dropped when a cache of this version opens.
inline constexpr int kFeatureVersion = 2;

// What the scans measure from a file. Header is its pixel size alone.
enum class Feature { Header, FineCode, CoarseCode, Histogram, Colour200, Colour100 };

// One feature of one file as measured. A failure is remembered too, so that a repeat scan
// reports the same files as unreadable without reading them.
struct FeatureValue {
    bool failed = false;
    int width = 0; // from the header; 0 when the header could not be read
    int height = 0;
    std::uint64_t number = 0;          // CoarseCode (36 bits), Colour200/Colour100 (0xRRGGBB)
    std::vector<std::uint64_t> words;  // FineCode: 2500 bits in 40 words
    std::vector<std::uint32_t> counts; // Histogram: 768 counts
};

inline constexpr int kFineCodeWords = 40;
inline constexpr int kFineCodeBits = 2500;
inline constexpr int kHistogramBins = 768;

// The features of each file, in an SQLite file, keyed by the file's device and inode and
// valid for one size, modification time and kFeatureVersion: renamed files and hard links
// keep their entry, a changed file misses. Lookups may run on any thread at once; stores are
// queued and written by one thread in batched transactions. A cache that fails at run time
// (corrupt, disk full, read-only) says so once on standard error and then only misses.
class FeatureCache {
  public:
    // The per-user cache folder: the system's generic cache location + "vantorix".
    static std::filesystem::path defaultFolder();
    static constexpr const char* kFileName = "features.sqlite";

    // Opens or creates the cache in `folder` (made readable by its owner only). A corrupt
    // file is set aside and a new one made. When no cache can be used, says why in one line
    // on standard error and returns null.
    static std::shared_ptr<FeatureCache> open(const std::filesystem::path& folder);

    ~FeatureCache(); // writes what is queued
    FeatureCache(const FeatureCache&) = delete;
    FeatureCache& operator=(const FeatureCache&) = delete;

    // The remembered feature of the file in state `id`; empty when not known.
    std::optional<FeatureValue> lookup(const platform::FileIdentity& id, Feature feature);
    // Queues `value` for the file in state `id` at `path` (absolute). A Header value with
    // `failed` marks the file as unreadable altogether.
    void store(const platform::FileIdentity& id, const std::filesystem::path& path, Feature feature,
               FeatureValue value);
    // Queues the removal of every entry whose path lies under `folder` (absolute) and whose
    // file is not among `seen` (device, inode): what a completed walk of `folder` did not find.
    void prune(const std::filesystem::path& folder,
               std::vector<std::pair<std::uint64_t, std::uint64_t>> seen);
    // Waits until everything queued so far is written (or dropped after a failure); lookups
    // made after it see what was written.
    void flush();
    // Lets go of the state of the file that idle lookups still see, so that it can be
    // checkpointed; call when a scan ends.
    void endReads();

    struct Counters {
        std::uint64_t hits = 0;
        std::uint64_t misses = 0;
        std::uint64_t stored = 0;
        std::uint64_t pruned = 0;
    };
    Counters counters() const;
    const std::filesystem::path& file() const { return m_file; }

  private:
    struct Connection;
    struct Job;

    FeatureCache(std::filesystem::path file, sqlite3* writer);
    // Reader connections, one per slot, lent to one lookup at a time. A thread starts at its
    // own slot, so lookups on different threads take no common lock.
    struct ReaderSlot {
        std::atomic<bool> busy{false};
        std::unique_ptr<Connection> connection;
    };
    static constexpr std::size_t kReaderSlots = 64;
    ReaderSlot* takeReader();
    static void giveBack(ReaderSlot* slot);
    void writerLoop();
    bool writeBatch(std::deque<Job>& jobs);
    void runtimeFailure(int code, const char* what);

    std::filesystem::path m_file;
    std::unique_ptr<Connection> m_writer;

    std::array<ReaderSlot, kReaderSlots> m_readers;

    std::mutex m_jobsMutex;
    std::condition_variable m_jobsReady;
    std::condition_variable m_jobsDone;
    std::deque<Job> m_jobs;
    // Stores not yet committed, so that a file met again (a hard link) is not measured again
    // meanwhile: (device, inode, feature) -> the state and the value.
    struct Recent {
        platform::FileIdentity id;
        FeatureValue value;
        std::uint64_t serial = 0;
    };
    std::map<std::tuple<std::uint64_t, std::uint64_t, int>, Recent> m_recent;
    std::atomic<bool> m_anyRecent{false}; // m_recent holds something: lookups take the lock
    std::optional<FeatureValue> recent(const platform::FileIdentity& id, Feature feature);
    std::uint64_t m_queued = 0;  // jobs ever queued
    std::uint64_t m_written = 0; // jobs ever taken and finished
    int m_flushing = 0;          // callers waiting in flush()
    bool m_stopping = false;
    std::thread m_thread;

    std::atomic<bool> m_corrupt{false};      // reads and writes stop; the file is set aside at close
    std::atomic<bool> m_writesFailed{false}; // writes stop
    std::atomic<bool> m_warned{false};
    std::atomic<std::uint64_t> m_hits{0}, m_misses{0}, m_stored{0}, m_pruned{0};
};

// The cache the scans use; null means none. The window and the command-line program set it
// at start; tests and benchmarks choose their own.
std::shared_ptr<FeatureCache> activeCache();
void setActiveCache(std::shared_ptr<FeatureCache> cache);

// Where the cache's one-line warnings go; an empty sink restores standard error.
void setCacheWarningSink(std::function<void(const QString&)> sink);

} // namespace vantorix
