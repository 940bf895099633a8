#pragma once
// Upload progress on standard error: a bar redrawn in place on a terminal,
// one line per table otherwise (logs, pipes).

#include <string>

namespace korvalix::cli {

class UploadProgress {
public:
    explicit UploadProgress(int tables);
    void tableWritten();  // one more table accepted by the sensor
    void finish();        // ends the bar's line

private:
    int tables_;
    int written_ = 0;
    bool terminal_;
};

}  // namespace korvalix::cli
