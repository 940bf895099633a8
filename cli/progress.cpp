/*
 * Draws upload progress on standard error. The constructor decides once whether that stream is a
 * terminal, and every later call follows that choice.
 */
#include "cli/progress.h"

#include <cstdio>
#include <unistd.h>

namespace korvalix::cli {

namespace {
constexpr int kBarWidth = 30;
}

UploadProgress::UploadProgress(int tables) : tables_(tables), terminal_(::isatty(STDERR_FILENO) == 1)
{
    if (terminal_)
        std::fprintf(stderr, "\r[%*s] 0/%d tables", kBarWidth, "", tables_);
}

void UploadProgress::tableWritten()
{
    ++written_;
    if (!terminal_) {
        std::fprintf(stderr, "table %d/%d written\n", written_, tables_);
        return;
    }
    // With 10 tables and 3 written, 30 * 3 / 10 = 9 marks; zero tables draws a full bar rather
    // than dividing by zero.
    const int filled = tables_ > 0 ? kBarWidth * written_ / tables_ : kBarWidth;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kBarWidth, ' ');
    std::fprintf(stderr, "\r[%s] %d/%d tables", bar.c_str(), written_, tables_);
}

void UploadProgress::finish()
{
    if (terminal_)
        std::fputc('\n', stderr);
}

}  // namespace korvalix::cli
