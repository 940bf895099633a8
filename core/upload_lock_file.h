#pragma once
// Where the upload lock of a sensor lives, and whether the upload a journal
// record names still holds it. The link takes and ends the lock
// (link/upload_lock.h); the readers of the journal only look, and never wait
// for it nor keep its holder out. Plain C++ and POSIX.

#include <string>
#include <string_view>

namespace korvalix {

// The folder of the lock files: $KORVALIX_LOCK_DIR when set (tests), else
// /run/lock when it can be written, else $TMPDIR, else /tmp.
std::string UploadLockFolder();

// The lock file of a key inside UploadLockFolder(): its readable part, cut
// for a long key, and a hash of the whole key.
std::string UploadLockFile(std::string_view key);

// The text a holder writes into its lock file: "korvalix-cli 5.9.0 (PID 4711)".
std::string UploadLockHolderText(std::string_view program, long pid);

// The PID the first line of a holder text names; 0 when it names none.
long UploadLockHolderPid(std::string_view text);

// True when the lock file of `key` names process `pid` as its holder and is
// held now. The lock is tried shared and without waiting, and only when the
// file names that process, so a holder is never held up.
bool UploadLockHeldBy(std::string_view key, long pid);

// This boot of this machine (/proc/sys/kernel/random/boot_id); empty when it
// cannot be read. A PID means a process only together with it.
const std::string& ThisBootId();

}  // namespace korvalix
