#pragma once
// Uploads whose STARTED record no outcome record has named yet, as the
// journal listing, the report and the fleet view read them: one place for
// all three. A STARTED record opens its upload; the outcome record that
// names it in `started` closes it. What is still open at the end is either
// RUNNING (its program still holds the sensor's upload lock) or interrupted
// (the program ended mid-upload: killed, power lost).
//
// Memory stays bounded whatever a journal holds: an upload is kept by a
// 128-bit hash of its id, never by the id's text, and at most `bound` open
// uploads are kept. Beyond that the oldest one is given up (dropped()): an
// upload with that many newer ones still open has long ended. Records may
// come in any order (the plant database keeps none): an outcome read before
// its STARTED record closes it when it comes, kept the same bounded way.

#include "records/journal.h"

#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvalix {

inline constexpr std::size_t kMaxOpenUploads = 4096;

// How the listing, the report and the fleet view call a STARTED record whose
// upload still runs.
inline constexpr const char* kUploadRunning = "RUNNING";

// A record id as the bookkeeping keeps it.
struct UploadIdHash {
    std::uint64_t high = 0, low = 0;
    bool operator==(const UploadIdHash&) const = default;
};
UploadIdHash HashUploadId(std::string_view id);

// Names this process as the holder of `lockKey` on a STARTED record
// (lock_key, lock_pid, boot_id), so that a reader can tell it runs.
void NameUploadHolder(JournalRecord& started, const std::string& lockKey);

// True when the STARTED record names a lock, a process and this boot of this
// machine, and that process holds the lock now.
bool UploadStillRunning(const QJsonObject& started);

struct OpenUpload {
    UploadIdHash id;
    std::int64_t line = 0;         // as given to add()
    int model = 0;                 // the record's model code
    int setPointTemperature = -1;  // the record's set-point temperature; -1: none
    std::string lockKey;           // the lock its program named on this boot; empty: none
    long lockPid = 0;
    // Its program holds the lock now. Asked only of the uploads still open
    // when a reader lists them, not of every STARTED record on the way.
    bool running() const;
};

class OpenUploads {
public:
    explicit OpenUploads(std::size_t bound = kMaxOpenUploads) : bound_(bound) {}

    // One record of the journal or the database, under its `id` member. A
    // STARTED record opens its upload; a record with `started` closes the
    // upload it names. `onDropped` is told of each open upload given up to
    // keep the bound.
    void add(const QJsonObject& record, std::int64_t line = 0,
             const std::function<void(const OpenUpload&)>& onDropped = {});

    // The upload of a STARTED record's id while it is open; nullptr once closed
    // (or given up).
    const OpenUpload* find(std::string_view id) const;
    const OpenUpload* find(const QJsonObject& started) const;

    // Every upload still open, oldest first.
    void forEachOpen(const std::function<void(const OpenUpload&)>& visit) const;

    std::size_t size() const { return byId_.size(); }
    std::size_t bound() const { return bound_; }
    // Open uploads given up to keep the bound.
    std::size_t dropped() const { return dropped_; }
    // Outcomes kept because they named an upload whose STARTED record has
    // not come (yet): at most `bound` as well.
    std::size_t earlyOutcomes() const { return closedEarlyById_.size(); }

private:
    struct Hash {
        std::size_t operator()(const UploadIdHash& h) const { return static_cast<std::size_t>(h.low); }
    };
    std::size_t bound_;
    std::uint64_t next_ = 0;
    std::size_t dropped_ = 0;
    void close(const UploadIdHash& id);

    // Both kept in order of arrival, the oldest given up first.
    std::map<std::uint64_t, OpenUpload> open_;
    std::unordered_map<UploadIdHash, std::uint64_t, Hash> byId_;
    // Uploads an outcome named before their STARTED record came.
    std::map<std::uint64_t, UploadIdHash> closedEarly_;
    std::unordered_map<UploadIdHash, std::uint64_t, Hash> closedEarlyById_;
};

}  // namespace korvalix
