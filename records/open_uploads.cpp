/*
 * Tracks which uploads a journal opened and has not closed yet, keyed by the first 128 bits of a
 * SHA-256 of each id. add takes records in any order: it first closes the upload a record's
 * started member names, then opens the record's own upload if the record is STARTED. Open uploads,
 * and outcomes that arrived before their STARTED record, each sit in an arrival-ordered map plus a
 * hash index. Both share the next_ counter, and the smallest number in each map is evicted first
 * once the bound is passed. Running status rests on the lock holder details written by
 * NameUploadHolder.
 */
#include "records/open_uploads.h"

#include "core/upload_lock_file.h"

#include <QCryptographicHash>
#include <QJsonValue>

#include <cmath>
#include <cstring>
#include <unistd.h>

namespace korvalix {

namespace {

// Lock keys are device paths and host:port: anything longer is no key of ours.
constexpr qsizetype kMaxLockKey = 4096;

// The lock and process a STARTED record names, when they name this boot of
// this machine; false for a record without them or with values no upload writes.
bool LockHolderOf(const QJsonObject& started, std::string& key, long& pid)
{
    const QJsonValue keyValue = started.value(QLatin1String("lock_key"));
    const QJsonValue pidValue = started.value(QLatin1String("lock_pid"));
    if (!keyValue.isString() || !pidValue.isDouble())
        return false;
    const QString keyText = keyValue.toString();
    const double number = pidValue.toDouble();
    // The pid must be a whole number from 1 to 4194304. A pid of 0 or 12.5, an empty key, or a key
    // over kMaxLockKey characters means no holder.
    if (keyText.isEmpty() || keyText.size() > kMaxLockKey || !(number >= 1 && number <= 4194304) ||
        number != std::floor(number))
        return false;
    // A PID names a process only on the machine and boot that wrote it.
    const QJsonValue boot = started.value(QLatin1String("boot_id"));
    // A record without boot_id is still accepted; only a different boot is refused.
    if (boot.isString() && boot.toString().toStdString() != ThisBootId())
        return false;
    key = keyText.toStdString();
    pid = static_cast<long>(number);
    return true;
}

UploadIdHash HashOf(const QString& id)
{
    return HashUploadId(id.toStdString());
}

}  // namespace

UploadIdHash HashUploadId(std::string_view id)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(id.data(), static_cast<qsizetype>(id.size())),
                                                       QCryptographicHash::Sha256);
    UploadIdHash out;
    // The first 8 digest bytes fill high and the next 8 fill low, in the host's byte order.
    std::memcpy(&out.high, digest.constData(), sizeof out.high);
    std::memcpy(&out.low, digest.constData() + sizeof out.high, sizeof out.low);
    return out;
}

void NameUploadHolder(JournalRecord& started, const std::string& lockKey)
{
    started.lockKey = lockKey;
    // With no lock key the record names no holder: pid 0 and no boot id, which LockHolderOf
    // refuses through the empty key.
    started.lockPid = lockKey.empty() ? 0 : static_cast<long>(::getpid());
    started.bootId = lockKey.empty() ? std::string() : ThisBootId();
}

bool UploadStillRunning(const QJsonObject& started)
{
    std::string key;
    long pid = 0;
    return LockHolderOf(started, key, pid) && UploadLockHeldBy(key, pid);
}

bool OpenUpload::running() const
{
    // lockPid 0 means no holder was found, so the lock is never queried.
    return lockPid > 0 && UploadLockHeldBy(lockKey, lockPid);
}

void OpenUploads::add(const QJsonObject& record, std::int64_t line,
                      const std::function<void(const OpenUpload&)>& onDropped)
{
    const QJsonValue named = record.value(QLatin1String("started"));
    // Closing comes first, so a STARTED record that also names started closes that upload and then
    // opens its own.
    if (named.isString())
        close(HashOf(named.toString()));
    if (record.value(QLatin1String("outcome")).toString() != QLatin1String("STARTED"))
        return;
    const UploadIdHash id = HashOf(record.value(QLatin1String("id")).toString());
    // Its outcome came earlier, so this upload is never opened and the early entry is used up.
    if (const auto early = closedEarlyById_.find(id); early != closedEarlyById_.end()) {
        closedEarly_.erase(early->second);
        closedEarlyById_.erase(early);
        return;
    }
    // A duplicate takes a new arrival number below, so it moves to the newest place in eviction
    // order.
    if (const auto again = byId_.find(id); again != byId_.end()) {  // the same id twice: the later counts
        open_.erase(again->second);
        byId_.erase(again);
    }
    OpenUpload upload;
    upload.id = id;
    upload.line = line;
    const QJsonValue code = record.value(QLatin1String("model")).toObject().value(QLatin1String("code"));
    upload.model = code.isDouble() ? code.toInt(0) : 0;
    const QJsonValue temperature =
        record.value(QLatin1String("setpoint")).toObject().value(QLatin1String("temperature"));
    upload.setPointTemperature = temperature.isDouble() ? temperature.toInt(-1) : -1;
    // When there is no valid holder, the fields keep an empty key and pid 0, so running() is
    // false.
    LockHolderOf(record, upload.lockKey, upload.lockPid);  // none: never running
    const std::uint64_t arrival = next_++;
    open_.emplace(arrival, upload);
    byId_.emplace(id, arrival);
    // open_.begin() holds the smallest arrival number, the oldest entry, and onDropped sees it
    // before it is erased.
    while (byId_.size() > bound_) {
        const auto oldest = open_.begin();
        byId_.erase(oldest->second.id);
        ++dropped_;
        if (onDropped)
            onDropped(oldest->second);
        open_.erase(oldest);
    }
}

void OpenUploads::close(const UploadIdHash& id)
{
    if (const auto found = byId_.find(id); found != byId_.end()) {
        open_.erase(found->second);
        byId_.erase(found);
        return;
    }
    // A second outcome for the same id takes no second slot.
    if (closedEarlyById_.count(id))
        return;
    const std::uint64_t arrival = next_++;
    closedEarly_.emplace(arrival, id);
    closedEarlyById_.emplace(id, arrival);
    // Early outcomes past the bound are forgotten without a count; dropped() counts open uploads
    // only.
    while (closedEarlyById_.size() > bound_) {
        const auto oldest = closedEarly_.begin();
        closedEarlyById_.erase(oldest->second);
        closedEarly_.erase(oldest);
    }
}

const OpenUpload* OpenUploads::find(std::string_view id) const
{
    const auto found = byId_.find(HashUploadId(id));
    // byId_ and open_ are changed together, so at() finds every indexed arrival number.
    return found == byId_.end() ? nullptr : &open_.at(found->second);
}

const OpenUpload* OpenUploads::find(const QJsonObject& started) const
{
    return find(started.value(QLatin1String("id")).toString().toStdString());
}

void OpenUploads::forEachOpen(const std::function<void(const OpenUpload&)>& visit) const
{
    for (const auto& [arrival, upload] : open_)
        visit(upload);
}

}  // namespace korvalix
