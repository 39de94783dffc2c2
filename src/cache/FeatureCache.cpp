/*
 * Keeps measured image features in an SQLite file keyed by device and inode, so that files which
 * have not changed need not be measured again. Worker threads look up features through a fixed set
 * of reader connections, and these share short read transactions. Stores and prunes are queued
 * under m_jobsMutex, and one writer thread commits them in batches. Until its batch is committed,
 * a stored value is answered from m_recent. Damage found at open sets the file aside and starts
 * anew; damage found later disables the cache until the destructor sets the file aside.
 */
#include "FeatureCache.h"

#include <QDateTime>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

namespace fs = std::filesystem;

namespace vantorix {

namespace {

// The layout of the file; a file of another layout is emptied and made anew.
constexpr int kSchemaVersion = 1;
// Both versions are packed into SQLite's user_version. With a feature version of 3, for example,
// the value is 1003. prepareFile divides by 1000 to tell a layout change, which drops the table,
// from a feature change, which deletes only the stale rows.
constexpr int kUserVersion = kSchemaVersion * 1000 + kFeatureVersion;
constexpr int kBusyTimeoutMs = 5000;
// Stores are committed at least this often, so a killed program loses little.
constexpr auto kBatchWindow = std::chrono::milliseconds(50);
// A batch is written early, without waiting out the batch window, once this many jobs are queued.
constexpr std::size_t kBatchSize = 1000;
using Clock = std::chrono::steady_clock;
// How long lookups see one state of the file: what this or another program wrote since is
// seen at the latest after this.
constexpr auto kReadWindow = std::chrono::milliseconds(50);

// The arrays below are indexed by a Feature's integer value, and index 0 is Header.
constexpr int kFeatureCount = 6;
// The column of each feature; Header has none of its own.
constexpr std::array<const char*, kFeatureCount> kColumn{nullptr,     "fine",      "coarse",
                                                         "histogram", "colour200", "colour100"};
// These two features are stored as byte blobs; the others are stored as integers in their column.
constexpr bool isBlob(Feature f) {
    return f == Feature::FineCode || f == Feature::Histogram;
}

// The unique (device, inode) index is the conflict target of the store upserts. The path index
// serves the range query that prune uses.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS features("
    " device INTEGER NOT NULL, inode INTEGER NOT NULL,"
    " size INTEGER NOT NULL, modified INTEGER NOT NULL, version INTEGER NOT NULL,"
    " path BLOB NOT NULL, width INTEGER, height INTEGER,"
    " fine BLOB, coarse INTEGER, histogram BLOB, colour200 INTEGER, colour100 INTEGER);"
    "CREATE UNIQUE INDEX IF NOT EXISTS features_file ON features(device, inode);"
    "CREATE INDEX IF NOT EXISTS features_path ON features(path);";

std::mutex& warningMutex() {
    static std::mutex m;
    return m;
}
std::function<void(const QString&)>& warningSink() {
    static std::function<void(const QString&)> sink;
    return sink;
}

// The sink is called with the mutex held, and std::mutex does not allow relocking. The sink must
// therefore neither warn nor replace itself, or the thread blocks.
void warn(const QString& line) {
    std::lock_guard lock(warningMutex());
    if (warningSink()) {
        warningSink()(line);
        return;
    }
    const QByteArray bytes = (QStringLiteral("vantorix: ") + line + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString fileText(const fs::path& file) {
    return platform::toText(file);
}

bool isCorruption(int code) {
    // Extended result codes keep the primary code in their low byte. Masking it makes every
    // variant of corruption or not-a-database count.
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::int64_t asInt(std::uint64_t v) {
    return std::int64_t(v); // two's complement: device numbers above 2^63 keep their bits
}

// Histogram counts as unsigned LEB128: most bins take one or two bytes instead of four.
std::string encodeCounts(const std::vector<std::uint32_t>& counts) {
    std::string out;
    out.reserve(counts.size() * 2);
    for (std::uint32_t v : counts) {
        while (v >= 0x80) {
            out.push_back(char((v & 0x7F) | 0x80));
            v >>= 7;
        }
        out.push_back(char(v));
    }
    return out;
}

// Returns false for a truncated value, a value of more than five bytes, leftover bytes, or any
// colour band whose counts do not sum to 65536. In each of these cases lookup treats the entry as
// missing.
bool decodeCounts(const unsigned char* p, int n, std::vector<std::uint32_t>& counts) {
    counts.assign(kHistogramBins, 0);
    int at = 0;
    for (int i = 0; i < kHistogramBins; ++i) {
        std::uint32_t v = 0;
        for (int shift = 0;; shift += 7) {
            if (at >= n || shift > 28)
                return false;
            const unsigned char b = p[at++];
            v |= std::uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        counts[std::size_t(i)] = v;
    }
    if (at != n)
        return false;
    // Every band counts each pixel of the 256 x 256 working picture once.
    for (int band = 0; band < 3; ++band) {
        std::uint64_t sum = 0;
        for (int i = 0; i < 256; ++i)
            sum += counts[std::size_t(band * 256 + i)];
        if (sum != 65536)
            return false;
    }
    return true;
}

std::string encodeWords(const std::vector<std::uint64_t>& words) {
    // Each word is written as 8 bytes, least significant byte first, so the blob does not depend
    // on the host's byte order.
    std::string out(words.size() * 8, '\0');
    for (std::size_t w = 0; w < words.size(); ++w)
        for (int b = 0; b < 8; ++b)
            out[w * 8 + std::size_t(b)] = char((words[w] >> (8 * b)) & 0xFF);
    return out;
}

bool decodeWords(const unsigned char* p, int n, std::vector<std::uint64_t>& words) {
    // Only a blob of exactly the code's length decodes.
    if (n != kFineCodeWords * 8)
        return false;
    words.assign(kFineCodeWords, 0);
    for (int w = 0; w < kFineCodeWords; ++w)
        for (int b = 0; b < 8; ++b)
            words[std::size_t(w)] |= std::uint64_t(p[w * 8 + b]) << (8 * b);
    // The bits past the code's end are always 0.
    return (words.back() >> (kFineCodeBits % 64)) == 0;
}

// Range check for the integer features. A coarse code must fit in 36 bits; the others must lie
// between 0 and 0xFFFFFF.
bool validNumber(Feature f, std::int64_t v) {
    if (f == Feature::CoarseCode)
        return v >= 0 && v < (std::int64_t(1) << 36);
    return v >= 0 && v <= 0xFFFFFF;
}

// A statement that finalizes itself.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The single integer a pragma or query returns; the error code on failure.
int queryInt(sqlite3* db, const char* sql, std::int64_t& value) {
    Statement s;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_ROW) {
        value = sqlite3_column_int64(s.stmt, 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Asks for write-ahead logging and returns the mode actually in force. rc is set to SQLITE_OK only
// when a row came back.
QString journalMode(sqlite3* db, int& rc) {
    Statement s;
    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &s.stmt, nullptr);
    if (rc != SQLITE_OK)
        return {};
    rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW)
        return {};
    rc = SQLITE_OK;
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0)));
}

// Brings a freshly opened file to this program's layout; an SQLite error code.
int prepareFile(sqlite3* db) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    std::int64_t version = 0;
    // The first read of the file: a file that is no database fails here.
    int rc = queryInt(db, "PRAGMA user_version", version);
    if (rc != SQLITE_OK)
        return rc;
    std::int64_t pages = 0;
    if ((rc = queryInt(db, "PRAGMA page_count", pages)) != SQLITE_OK)
        return rc;
    // auto_vacuum takes effect only while the file has no pages yet, so it is set only on a fresh
    // file.
    if (pages == 0 && (rc = exec(db, "PRAGMA auto_vacuum=INCREMENTAL")) != SQLITE_OK)
        return rc;
    // With write-ahead logging, readers keep reading while the writer commits. If any other mode
    // is in force, the open fails, with SQLITE_CANTOPEN when SQLite reported no error.
    if (journalMode(db, rc) != QLatin1String("wal"))
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    if ((rc = exec(db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK)
        return rc;
    // Fast path for a file already at this version: only check that the table can be read.
    if (version == kUserVersion)
        return exec(db, "SELECT 1 FROM features LIMIT 1");

    // Another program may be doing the same: decide inside the write lock.
    if ((rc = exec(db, "BEGIN IMMEDIATE")) != SQLITE_OK)
        return rc;
    // Read again under the write lock, since another program may have finished the migration in
    // the meantime.
    rc = queryInt(db, "PRAGMA user_version", version);
    if (rc == SQLITE_OK && version != kUserVersion) {
        if (version / 1000 != kSchemaVersion)
            rc = exec(db, "DROP TABLE IF EXISTS features");
        else
            rc = exec(db,
                      ("DELETE FROM features WHERE version <> " + std::to_string(kFeatureVersion)).c_str());
        if (rc == SQLITE_OK)
            rc = exec(db, kSchema);
        if (rc == SQLITE_OK)
            rc = exec(db, ("PRAGMA user_version=" + std::to_string(kUserVersion)).c_str());
    }
    // Any failed step rolls back, so the file keeps its previous layout and version.
    if (rc != SQLITE_OK) {
        exec(db, "ROLLBACK");
        return rc;
    }
    return exec(db, "COMMIT");
}

// Errors are ignored; either sidecar file may not exist.
void removeSidecars(const fs::path& file) {
    std::error_code ec;
    fs::remove(fs::path(file).concat("-wal"), ec);
    fs::remove(fs::path(file).concat("-shm"), ec);
}

// Moves a damaged file out of the way (replacing an older one set aside before); returns
// where it went, or an empty path when it could only be deleted.
fs::path setAside(const fs::path& file) {
    std::error_code ec;
    // Earlier set-aside copies of the same file are deleted first, so at most one stays.
    const std::string prefix = file.filename().string() + ".corrupt-";
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            fs::remove(entry.path(), ec);
    const fs::path aside = fs::path(file).concat(
        ".corrupt-" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString());
    ec.clear();
    // If renaming fails, the file is deleted instead and an empty path is returned.
    fs::rename(file, aside, ec);
    removeSidecars(file);
    if (ec) {
        fs::remove(file, ec);
        return {};
    }
    return aside;
}

std::mutex& activeMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<FeatureCache>& activeSlot() {
    static std::shared_ptr<FeatureCache> cache;
    return cache;
}

} // namespace

// One SQLite connection with its prepared statements, used by one thread at a time.
struct FeatureCache::Connection {
    sqlite3* db = nullptr;
    // Statements are prepared on first use, one per feature, and are finalized with the
    // connection.
    std::array<sqlite3_stmt*, kFeatureCount> lookups{};
    std::array<sqlite3_stmt*, kFeatureCount> stores{};
    // Lookups share one read transaction for a short while: a transaction of its own per
    // lookup costs file locks and checks that outweigh the lookup itself.
    bool reading = false;
    Clock::time_point readSince;

    // Reuses the open read transaction while it is younger than kReadWindow; otherwise it commits
    // and begins a new one. If BEGIN fails, reading stays false and the lookup runs in autocommit.
    void beginRead() {
        const auto now = Clock::now();
        if (reading && now - readSince < kReadWindow)
            return;
        endRead();
        reading = exec(db, "BEGIN") == SQLITE_OK;
        readSince = now;
    }
    void endRead() {
        if (reading)
            exec(db, "COMMIT");
        reading = false;
    }

    explicit Connection(sqlite3* handle) : db(handle) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        for (sqlite3_stmt* s : lookups)
            sqlite3_finalize(s);
        for (sqlite3_stmt* s : stores)
            sqlite3_finalize(s);
        sqlite3_close(db);
    }

    int lookup(Feature f, sqlite3_stmt*& out) {
        sqlite3_stmt*& s = lookups[std::size_t(f)];
        if (!s) {
            std::string sql = "SELECT width, height";
            if (const char* column = kColumn[std::size_t(f)])
                sql += std::string(", ") + column;
            // The row matches only when size, modification time and feature version all agree, so
            // a changed file or an old version misses.
            sql += " FROM features WHERE device=?1 AND inode=?2 AND size=?3 AND modified=?4 AND version=?5";
            const int rc = sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
            if (rc != SQLITE_OK)
                return rc;
        }
        out = s;
        return SQLITE_OK;
    }

    // One statement per feature: insert, or update the file's entry. An entry of another
    // state is replaced whole; one of the same state gains the feature and keeps the rest.
    int store(Feature f, sqlite3_stmt*& out) {
        sqlite3_stmt*& s = stores[std::size_t(f)];
        if (!s) {
            const char* own = kColumn[std::size_t(f)];
            std::string sql =
                "INSERT INTO features(device, inode, size, modified, version, path, width, height";
            if (own)
                sql += std::string(", ") + own;
            sql += ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8";
            if (own)
                sql += ", ?9";
            sql += ") ON CONFLICT(device, inode) DO UPDATE SET path=excluded.path, width=excluded.width, "
                   "height=excluded.height, size=excluded.size, modified=excluded.modified, "
                   "version=excluded.version";
            // The feature's own column takes the new value. Every other feature column keeps its
            // value only if size, time, version and pixel size are unchanged; otherwise the CASE
            // without an ELSE sets it to NULL. For example, storing after the file was edited
            // clears all its other features.
            for (const char* column : kColumn) {
                if (!column)
                    continue;
                if (own && std::string(column) == own)
                    sql += std::string(", ") + column + "=excluded." + column;
                else
                    sql += std::string(", ") + column +
                           "=CASE WHEN size=excluded.size AND modified=excluded.modified"
                           " AND version=excluded.version AND width=excluded.width AND height=excluded.height"
                           " THEN " +
                           column + " END";
            }
            const int rc = sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
            if (rc != SQLITE_OK)
                return rc;
        }
        out = s;
        return SQLITE_OK;
    }
};

struct FeatureCache::Job {
    // A store, or a prune when `seen` is set.
    platform::FileIdentity id;
    std::string path;
    Feature feature = Feature::Header;
    FeatureValue value;
    // Lets writerLoop drop an m_recent entry only when no later store of the same key replaced it.
    std::uint64_t serial = 0; // its place among the stores, for m_recent
    std::shared_ptr<std::vector<std::pair<std::uint64_t, std::uint64_t>>> seen;
};

fs::path FeatureCache::defaultFolder() {
    return platform::toPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)) /
           "vantorix";
}

std::shared_ptr<FeatureCache> FeatureCache::open(const fs::path& folder) {
    // SQLite counts its memory under one process-wide lock by default; the workers' lookups
    // would queue on it. Only possible before the library's first use.
    static std::once_flag configured;
    // Turns off SQLite's memory statistics once per process. This has effect only if it runs
    // before SQLite is first used.
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The folder is made readable and writable by its owner only.
    if (!ec)
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec || !fs::is_directory(folder)) {
        warn(QStringLiteral("cannot use the feature cache folder %1 (%2); scanning without it")
                 .arg(fileText(folder), QString::fromLocal8Bit(ec ? ec.message().c_str() : "not a folder")));
        return nullptr;
    }
    const fs::path file = folder / kFileName;
    QString setAsideNote;
    // There are at most two tries. The second runs only after a damaged file was moved or deleted
    // by the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(platform::pathBytes(file).c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK)
            rc = prepareFile(db);
        if (rc == SQLITE_OK) {
            if (!setAsideNote.isEmpty())
                warn(setAsideNote);
            return std::shared_ptr<FeatureCache>(new FeatureCache(file, db));
        }
        // The message is read before the handle is closed. When opening gave no handle, the
        // generic text for the code is used.
        const QString reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        if (isCorruption(rc) && attempt == 0) {
            const fs::path aside = setAside(file);
            setAsideNote =
                aside.empty()
                    ? QStringLiteral("the feature cache %1 was damaged (%2); removed it and started anew")
                          .arg(fileText(file), reason)
                    : QStringLiteral(
                          "the feature cache %1 was damaged (%2); set it aside as %3 and started anew")
                          .arg(fileText(file), reason, fileText(aside.filename()));
            continue;
        }
        warn(QStringLiteral("cannot use the feature cache %1 (%2); scanning without it")
                 .arg(fileText(file), reason));
        return nullptr;
    }
    return nullptr;
}

FeatureCache::FeatureCache(fs::path file, sqlite3* writer)
    : m_file(std::move(file)), m_writer(std::make_unique<Connection>(writer)) {
    // The writer thread starts only after m_writer exists, because writerLoop uses it from the
    // start.
    m_thread = std::thread([this] { writerLoop(); });
}

// The stop flag is set under the lock. The writer then keeps writing batches until the queue is
// empty, so queued jobs are committed before the join returns.
FeatureCache::~FeatureCache() {
    {
        std::lock_guard lock(m_jobsMutex);
        m_stopping = true;
    }
    m_jobsReady.notify_all();
    m_thread.join();
    m_writer.reset();
    for (ReaderSlot& slot : m_readers)
        slot.connection.reset();
    // The damaged file is set aside only after every connection is closed.
    if (m_corrupt)
        setAside(m_file);
}

// Corruption stops lookups and stores; any other failure stops only stores. The exchange ensures
// that at most one warning is printed per cache.
void FeatureCache::runtimeFailure(int code, const char* what) {
    if (isCorruption(code))
        m_corrupt = true;
    else
        m_writesFailed = true;
    if (m_warned.exchange(true))
        return;
    if (isCorruption(code))
        warn(QStringLiteral(
                 "the feature cache %1 is damaged (%2); scanning on without it, it is made anew next time")
                 .arg(fileText(m_file), QString::fromUtf8(sqlite3_errstr(code))));
    else
        warn(QStringLiteral("cannot %1 the feature cache %2 (%3); scanning on without storing")
                 .arg(QString::fromLatin1(what), fileText(m_file), QString::fromUtf8(sqlite3_errstr(code))));
}

FeatureCache::ReaderSlot* FeatureCache::takeReader() {
    // The probe starts at a slot chosen by the thread id, so a thread tends to get back the same
    // connection and its page cache. The other slots are probed in turn.
    const std::size_t own = std::hash<std::thread::id>{}(std::this_thread::get_id()) % kReaderSlots;
    for (std::size_t k = 0; k < kReaderSlots; ++k) {
        ReaderSlot& slot = m_readers[(own + k) % kReaderSlots];
        // The exchange claims the slot, and its acquire pairs with the release in giveBack.
        if (slot.busy.exchange(true, std::memory_order_acquire))
            continue;
        if (!slot.connection) {
            sqlite3* db = nullptr;
            // Opened without the create flag, so a reader only uses the file the writer already
            // made.
            if (sqlite3_open_v2(platform::pathBytes(m_file).c_str(), &db,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
                sqlite3_close(db);
                slot.busy.store(false, std::memory_order_release);
                return nullptr;
            }
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            // Pages read stay for the next lookups: a repeat scan reads the file from memory.
            exec(db, "PRAGMA cache_size=-8192");
            slot.connection = std::make_unique<Connection>(db);
        }
        return &slot;
    }
    return nullptr; // more lookups at once than slots: this one misses
}

void FeatureCache::giveBack(ReaderSlot* slot) {
    if (slot)
        slot->busy.store(false, std::memory_order_release);
}

std::optional<FeatureValue> FeatureCache::lookup(const platform::FileIdentity& id, Feature feature) {
    if (m_corrupt) {
        ++m_misses;
        return std::nullopt;
    }
    // Stores not yet committed are answered first, so a lookup right after a store sees it.
    if (std::optional<FeatureValue> queued = recent(id, feature)) {
        ++m_hits;
        return queued;
    }
    ReaderSlot* slot = takeReader();
    Connection* reader = slot ? slot->connection.get() : nullptr;
    std::optional<FeatureValue> found;
    sqlite3_stmt* s = nullptr;
    if (reader)
        reader->beginRead();
    int rc = reader ? reader->lookup(feature, s) : SQLITE_CANTOPEN;
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(s, 1, asInt(id.device));
        sqlite3_bind_int64(s, 2, asInt(id.inode));
        sqlite3_bind_int64(s, 3, id.size);
        sqlite3_bind_int64(s, 4, id.modifiedNs);
        sqlite3_bind_int(s, 5, kFeatureVersion);
        rc = sqlite3_step(s);
        // A NULL width is treated as a miss.
        if (rc == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL) {
            FeatureValue v;
            const std::int64_t w = sqlite3_column_int64(s, 0), h = sqlite3_column_int64(s, 1);
            // writeBatch writes -1 as the pixel size of a header that failed to read.
            if (w == -1) {
                v.failed = true; // the header did not read: every feature fails
                found = std::move(v);
            } else if (w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX) {
                v.width = int(w);
                v.height = int(h);
                if (feature == Feature::Header) {
                    found = std::move(v);
                } else if (sqlite3_column_type(s, 2) != SQLITE_NULL) {
                    if (isBlob(feature)) {
                        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, 2));
                        const int n = sqlite3_column_bytes(s, 2);
                        // A zero-length blob is the failure marker written by writeBatch.
                        if (n == 0)
                            v.failed = true;
                        const bool ok =
                            v.failed || (feature == Feature::FineCode ? decodeWords(p, n, v.words)
                                                                      : decodeCounts(p, n, v.counts));
                        // An entry that does not decode is a miss, not an error.
                        if (ok)
                            found = std::move(v);
                    } else {
                        const std::int64_t n = sqlite3_column_int64(s, 2);
                        if (n == -1)
                            v.failed = true;
                        else
                            v.number = std::uint64_t(n);
                        if (v.failed || validNumber(feature, n))
                            found = std::move(v);
                    }
                }
            }
            // The row has been used, so the step counts as done and no failure is reported.
            rc = SQLITE_DONE;
        }
        sqlite3_reset(s);
    }
    // Only corruption disables the cache; any other read error is just a miss.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW && isCorruption(rc))
        runtimeFailure(rc, "read");
    giveBack(slot);
    ++(found ? m_hits : m_misses);
    return found;
}

std::optional<FeatureValue> FeatureCache::recent(const platform::FileIdentity& id, Feature feature) {
    // The flag lets lookups skip the queue mutex when nothing is pending.
    if (!m_anyRecent.load(std::memory_order_acquire))
        return std::nullopt;
    std::lock_guard lock(m_jobsMutex);
    if (m_recent.empty())
        return std::nullopt;
    const auto find = [&](Feature f) -> const Recent* {
        const auto it = m_recent.find({id.device, id.inode, int(f)});
        // The full identity must match. An entry stored for an earlier state of the same file
        // (other size or time) is ignored.
        return it != m_recent.end() && it->second.id == id ? &it->second : nullptr;
    };
    // A header that did not read fails every feature.
    if (const Recent* header = find(Feature::Header); header && header->value.failed)
        return header->value;
    if (const Recent* r = find(feature))
        return r->value;
    // If no header is pending, the pixel size is taken from any pending feature that has one.
    if (feature == Feature::Header) {
        // Any feature measured from the file carries its pixel size.
        for (int f = 1; f < kFeatureCount; ++f)
            if (const Recent* r = find(Feature(f)); r && r->value.width > 0) {
                FeatureValue header;
                header.width = r->value.width;
                header.height = r->value.height;
                return header;
            }
    }
    return std::nullopt;
}

void FeatureCache::store(const platform::FileIdentity& id, const fs::path& path, Feature feature,
                         FeatureValue value) {
    if (m_corrupt || m_writesFailed)
        return;
    Job job;
    job.id = id;
    job.path = platform::pathBytes(path);
    job.feature = feature;
    job.value = std::move(value);
    std::lock_guard lock(m_jobsMutex);
    // Both the serial and the m_recent entry are set under the lock, so they agree with the
    // queue's order.
    job.serial = m_queued + 1;
    m_recent[{id.device, id.inode, int(feature)}] = Recent{id, job.value, job.serial};
    m_anyRecent.store(true, std::memory_order_release);
    m_jobs.push_back(std::move(job));
    ++m_queued;
    if (m_jobs.size() >= kBatchSize)
        m_jobsReady.notify_one();
}

void FeatureCache::prune(const fs::path& folder, std::vector<std::pair<std::uint64_t, std::uint64_t>> seen) {
    if (m_corrupt || m_writesFailed)
        return;
    // Sorted here, outside the lock, because writeBatch looks entries up with binary_search.
    std::sort(seen.begin(), seen.end());
    Job job;
    job.path = platform::pathBytes(folder);
    job.seen = std::make_shared<std::vector<std::pair<std::uint64_t, std::uint64_t>>>(std::move(seen));
    std::lock_guard lock(m_jobsMutex);
    m_jobs.push_back(std::move(job));
    ++m_queued;
    // The writer is woken at once. Its batch wait also ends early when the last queued job is a
    // prune.
    m_jobsReady.notify_one();
}

// Waits until the writer has handled every job queued before the call. m_flushing makes the writer
// skip the rest of its batch window.
void FeatureCache::flush() {
    std::unique_lock lock(m_jobsMutex);
    const std::uint64_t target = m_queued;
    ++m_flushing;
    m_jobsReady.notify_one();
    m_jobsDone.wait(lock, [&] { return m_written >= target; });
    --m_flushing;
    lock.unlock();
    endReads(); // the next lookups see what was just written
}

void FeatureCache::endReads() {
    // A reader lent out now ends its read within the read window.
    for (ReaderSlot& slot : m_readers) {
        // Slots in use are skipped. Their holder starts a new read once the read window has
        // passed.
        if (slot.busy.exchange(true, std::memory_order_acquire))
            continue;
        if (slot.connection)
            slot.connection->endRead();
        slot.busy.store(false, std::memory_order_release);
    }
}

FeatureCache::Counters FeatureCache::counters() const {
    return Counters{m_hits, m_misses, m_stored, m_pruned};
}

void FeatureCache::writerLoop() {
    for (;;) {
        std::deque<Job> batch;
        {
            std::unique_lock lock(m_jobsMutex);
            m_jobsReady.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            // Reached only when the cache is stopping and the queue is empty.
            if (m_jobs.empty())
                return;
            // Gather a batch; a flush or a full batch ends the wait early.
            m_jobsReady.wait_for(lock, kBatchWindow, [&] {
                return m_stopping || m_flushing > 0 || m_jobs.size() >= kBatchSize || m_jobs.back().seen;
            });
            // The swap takes every queued job, even more than kBatchSize.
            batch.swap(m_jobs);
        }
        writeBatch(batch);
        endReads(); // idle lookups see the batch from now on
        {
            std::lock_guard lock(m_jobsMutex);
            // Jobs count as written whether or not the batch was committed, so flush never waits
            // forever on a failed write.
            m_written += batch.size();
            for (const Job& job : batch) {
                const auto it = m_recent.find({job.id.device, job.id.inode, int(job.feature)});
                if (!job.seen && it != m_recent.end() && it->second.serial == job.serial)
                    m_recent.erase(it);
            }
            m_anyRecent.store(!m_recent.empty(), std::memory_order_release);
        }
        m_jobsDone.notify_all();
    }
}

// All jobs of the batch run in one transaction. A failure partway rolls back the whole batch, and
// the jobs are not retried.
bool FeatureCache::writeBatch(std::deque<Job>& jobs) {
    if (m_corrupt || m_writesFailed)
        return false;
    sqlite3* db = m_writer->db;
    int rc = exec(db, "BEGIN IMMEDIATE");
    // If another program held the lock past the busy timeout, the batch is dropped without
    // disabling the cache.
    if ((rc & 0xFF) == SQLITE_BUSY)
        return false; // another program held the file too long: these entries are only lost time
    std::uint64_t stored = 0, pruned = 0;
    for (Job& job : jobs) {
        if (rc != SQLITE_OK)
            break;
        if (job.seen) {
            // Entries under the folder whose file the walk did not meet.
            std::string upper = job.path;
            std::string prefix = job.path;
            const char sep = char(platform::pathSeparator().unicode());
            if (prefix.empty() || (prefix.back() != sep && prefix.back() != '/'))
                prefix.push_back(sep);
            upper = prefix;
            upper.back() = char(upper.back() + 1);
            std::vector<std::pair<std::int64_t, std::int64_t>> gone;
            {
                Statement select;
                rc = sqlite3_prepare_v2(db,
                                        "SELECT device, inode FROM features WHERE path >= ?1 AND path < ?2",
                                        -1, &select.stmt, nullptr);
                if (rc != SQLITE_OK)
                    break;
                sqlite3_bind_blob(select.stmt, 1, prefix.data(), int(prefix.size()), SQLITE_STATIC);
                sqlite3_bind_blob(select.stmt, 2, upper.data(), int(upper.size()), SQLITE_STATIC);
                while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
                    const std::int64_t d = sqlite3_column_int64(select.stmt, 0),
                                       i = sqlite3_column_int64(select.stmt, 1);
                    if (!std::binary_search(job.seen->begin(), job.seen->end(),
                                            std::pair{std::uint64_t(d), std::uint64_t(i)}))
                        gone.emplace_back(d, i);
                }
                if (rc != SQLITE_DONE)
                    break;
                rc = SQLITE_OK;
            }
            if (!gone.empty()) {
                Statement del;
                rc = sqlite3_prepare_v2(db, "DELETE FROM features WHERE device=?1 AND inode=?2", -1,
                                        &del.stmt, nullptr);
                for (const auto& [d, i] : gone) {
                    if (rc != SQLITE_OK)
                        break;
                    sqlite3_bind_int64(del.stmt, 1, d);
                    sqlite3_bind_int64(del.stmt, 2, i);
                    rc = sqlite3_step(del.stmt);
                    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
                    sqlite3_reset(del.stmt);
                }
                if (rc == SQLITE_OK)
                    rc = exec(db, "PRAGMA incremental_vacuum");
                pruned += gone.size();
            }
            continue;
        }
        sqlite3_stmt* s = nullptr;
        if ((rc = m_writer->store(job.feature, s)) != SQLITE_OK)
            break;
        const FeatureValue& v = job.value;
        const bool headerFailed = job.feature == Feature::Header && v.failed;
        sqlite3_bind_int64(s, 1, asInt(job.id.device));
        sqlite3_bind_int64(s, 2, asInt(job.id.inode));
        sqlite3_bind_int64(s, 3, job.id.size);
        sqlite3_bind_int64(s, 4, job.id.modifiedNs);
        sqlite3_bind_int(s, 5, kFeatureVersion);
        // SQLITE_STATIC is used because the path and the blob outlive the step that reads them.
        sqlite3_bind_blob(s, 6, job.path.data(), int(job.path.size()), SQLITE_STATIC);
        // -1 in width and height marks a header that failed; lookup reads it as a failure of every
        // feature.
        sqlite3_bind_int64(s, 7, headerFailed ? -1 : v.width);
        sqlite3_bind_int64(s, 8, headerFailed ? -1 : v.height);
        std::string blob;
        switch (job.feature) {
        case Feature::Header:
            break;
        case Feature::FineCode:
        case Feature::Histogram:
            if (v.failed) {
                sqlite3_bind_zeroblob(s, 9, 0);
            } else {
                blob = job.feature == Feature::FineCode ? encodeWords(v.words) : encodeCounts(v.counts);
                sqlite3_bind_blob(s, 9, blob.data(), int(blob.size()), SQLITE_STATIC);
            }
            break;
        default:
            sqlite3_bind_int64(s, 9, v.failed ? -1 : std::int64_t(v.number));
            break;
        }
        rc = sqlite3_step(s);
        sqlite3_reset(s);
        // Clearing the bindings keeps this job's values from carrying into the next job that
        // reuses the statement.
        sqlite3_clear_bindings(s);
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        ++stored;
    }
    if (rc == SQLITE_OK)
        rc = exec(db, "COMMIT");
    if (rc != SQLITE_OK) {
        const int failure = rc;
        exec(db, "ROLLBACK");
        // A busy commit is not counted as a failure, so later batches still try to write.
        if ((failure & 0xFF) != SQLITE_BUSY)
            runtimeFailure(failure, "write");
        return false;
    }
    m_stored += stored;
    m_pruned += pruned;
    return true;
}

std::shared_ptr<FeatureCache> activeCache() {
    std::lock_guard lock(activeMutex());
    // The caller gets its own reference, so a cache in use outlives setActiveCache(nullptr). It is
    // destroyed when the last holder lets go.
    return activeSlot();
}

void setActiveCache(std::shared_ptr<FeatureCache> cache) {
    std::lock_guard lock(activeMutex());
    activeSlot() = std::move(cache);
}

void setCacheWarningSink(std::function<void(const QString&)> sink) {
    std::lock_guard lock(warningMutex());
    warningSink() = std::move(sink);
}

} // namespace vantorix
