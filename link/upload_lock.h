#pragma once
// One upload per sensor at a time on this machine. Two programs (or two runs
// of one) writing tables into the same sensor interleave their frames and
// leave it with a mix; an advisory lock keyed by the sensor's link keeps the
// second out before its first frame.
//
// The key is what names the sensor on this machine: "host:port" for TCP, the
// serial device's real path (symlinks such as /dev/serial/by-id resolved) for
// RS-232. The lock is a flock(2) on a file in the system's lock folder, so it
// ends with the process that holds it, however that process ends.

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
    // then names it, e.g. "korvalix-cli (PID 4711)") or when no lock file can
    // be made (error() says why).
    bool tryAcquire(const std::string& key, const std::string& program);
    void release();

    bool held() const { return fd_ >= 0; }
    const std::string& holder() const { return holder_; }
    const std::string& error() const { return error_; }

    // The folder of the lock files: $KORVALIX_LOCK_DIR when set (tests), else
    // /run/lock when it can be written, else the temporary folder.
    static std::string Folder();
    // The lock file of a key inside Folder().
    static std::string FileFor(const std::string& key);

private:
    int fd_ = -1;
    std::string holder_;
    std::string error_;
};

}  // namespace korvalix
