#pragma once
// The outcome of a core operation: done, or not done with what kind of
// failure it was and why in words. The one convention of the cores (storage,
// link, records, report): each program says the reason its own way, and the
// command-line tool maps the kind to its exit status in one place.

#include <string>
#include <utility>

namespace korvalix {

enum class Failure {
    None,
    NoInput,      // the input is missing or cannot be read
    BadData,      // the input was read but is not what it must be
    CannotWrite,  // an output file or folder cannot be written
    LinkFailed,   // the line or the sensor failed (no reply, a lost line, a refused connection)
    Busy,         // someone else holds what is needed (the link, the sensor's upload lock)
    Unavailable,  // a service cannot be reached (the plant database)
};

class [[nodiscard]] Status {
public:
    Status() = default;
    static Status Done() { return {}; }
    static Status Failed(Failure kind, std::string reason) { return Status(kind, std::move(reason)); }

    bool ok() const { return kind_ == Failure::None; }
    explicit operator bool() const { return ok(); }
    Failure failure() const { return kind_; }
    // Why not, as a clause ("No space left on device"); empty when done.
    const std::string& reason() const { return reason_; }

private:
    Status(Failure kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}
    Failure kind_ = Failure::None;
    std::string reason_;
};

}  // namespace korvalix
