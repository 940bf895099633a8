#pragma once
// One upload per sensor at a time on this machine. Two programs (or two runs
// of one) writing tables into the same sensor interleave their frames and
// leave it with a mix; an advisory lock keyed by the sensor's link keeps the
// second out before its first frame.
//
// The key is what names the sensor on this machine: the address and port a
// TCP link is connected to (so "localhost" and "127.0.0.1" are one sensor),
// the serial device's real path (symlinks such as /dev/serial/by-id resolved)
// for RS-232. The lock is a flock(2) on a file in the system's lock folder
// (core/upload_lock_file.h), so it ends with the process that holds it,
// however that process ends; the file goes away when the upload ends.
//
// The folder is shared by every user: a file found there may be another
// user's or planted. Only a file this program made is ever written or
// removed; a link, a file with more than one name or another user's file
// that is not held is refused (another user's empty one is replaced when the
// folder lets us).

#include <string>

namespace korvalix {

// "tcp:HOST:PORT" (host in lower case) for a TCP link.
std::string UploadLockKeyTcp(const std::string& host, int port);
// "serial:REALPATH" for a serial device; the path as given when it cannot be resolved.
std::string UploadLockKeySerial(const std::string& devicePath);

class UploadLock {
public:
    UploadLock() = default;
    ~UploadLock();
    UploadLock(const UploadLock&) = delete;
    UploadLock& operator=(const UploadLock&) = delete;

    // Takes the lock for `key` without waiting, naming `program` and this
    // process as its holder. False when another process holds it (holder()
    // then names it, e.g. "korvalix-cli (PID 4711)", escaped for display) or
    // when no lock file can be had (error() says why).
    bool tryAcquire(const std::string& key, const std::string& program);
    // Removes the lock file (when this program made it) and ends the lock.
    void release();

    bool held() const { return fd_ >= 0; }
    const std::string& key() const { return key_; }
    const std::string& holder() const { return holder_; }
    const std::string& error() const { return error_; }

    // The folder of the lock files: $KORVALIX_LOCK_DIR when set (tests), else
    // /run/lock when it can be written, else the temporary folder.
    static std::string Folder();
    // The lock file of a key inside Folder().
    static std::string FileFor(const std::string& key);

private:
    enum class Try { Taken, Busy, Again, Failed };
    Try tryOnce(const std::string& path, const std::string& program);

    int fd_ = -1;
    bool ours_ = false;  // the file is this user's: it is written and removed
    std::string key_, path_;
    std::string holder_;
    std::string error_;
};

}  // namespace korvalix
