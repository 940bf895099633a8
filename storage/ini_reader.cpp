// The reading half of IniFile: splitting bytes into lines, recognising headers
// and items, and joining runs of continuation lines.
#include <algorithm>

#include "storage/file_read.h"
#include "storage/ini.h"

namespace korvalix::ini {

namespace {

// Longer lines are cut; the rest up to the line end is dropped.
constexpr std::size_t kMaxLineBytes = 1024;

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// Number of a continuation tag "TAG Line<digits>": 1 for the first line of a
// run, 2 for any later one, 0 when the tag is not a continuation tag.
// `prefix` receives the text before " Line".
int continuationKind(std::string_view tag, std::string_view& prefix)
{
    static constexpr std::string_view kMarker = " Line";
    std::size_t digitsStart = tag.size();
    while (digitsStart > 0 && tag[digitsStart - 1] >= '0' && tag[digitsStart - 1] <= '9')
        --digitsStart;
    if (digitsStart == tag.size() || digitsStart < kMarker.size() ||
        tag.substr(digitsStart - kMarker.size(), kMarker.size()) != kMarker)
        return 0;
    prefix = tag.substr(0, digitsStart - kMarker.size());
    std::string_view digits = tag.substr(digitsStart);
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    return digits == "1" ? 1 : 2;
}

}  // namespace

void IniFile::readText(std::string_view bytes)
{
    parse(bytes, true);
}

int IniFile::readFromFile(const std::string& path)
{
    std::string bytes;
    const int result = ReadWholeFile(path, bytes);
    if (result == kReadComplete) {
        parse(bytes, true);
        return 0;
    }
    if (result != kReadBrokenOff)
        return result;
    // A read broken off part-way keeps the lines that arrived whole.
    const auto lastEnd = bytes.find_last_of(std::string_view("\r\n\0", 3));
    bytes.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    parse(bytes, false);
    return result;
}

void IniFile::parse(std::string_view bytes, bool joinContinuations)
{
    // Sections read from a file always come after those already held, even
    // when a name repeats, so the new ones are collected apart first.
    std::vector<Section> read;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t start = at;
        while (at < bytes.size() && !isLineEnd(bytes[at]))
            ++at;
        std::string_view line = bytes.substr(start, std::min(at - start, kMaxLineBytes));
        if (at < bytes.size()) {
            const char end = bytes[at++];
            // CR LF and LF CR each end one line.
            if (at < bytes.size() && ((end == '\r' && bytes[at] == '\n') || (end == '\n' && bytes[at] == '\r')))
                ++at;
        }

        while (!line.empty() && IsBlank(line.front()))
            line.remove_prefix(1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos || !TrimBlanks(line.substr(close + 1)).empty())
                continue;
            const std::string_view name = TrimBlanks(line.substr(1, close - 1));
            if (!name.empty())
                read.push_back(Section{std::string(name), {}});
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view tag = TrimBlanks(line.substr(0, equals));
        std::string_view value = TrimBlanks(line.substr(equals + 1));
        // An empty value reads as missing; `""` is a present empty string.
        if (tag.empty() || value.empty() || read.empty())
            continue;
        const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
        if (quoted)
            value = value.substr(1, value.size() - 2);
        read.back().items.push_back(Item{std::string(tag), std::string(value), quoted});
    }

    if (joinContinuations) {
        for (Section& section : read) {
            std::vector<Item>& items = section.items;
            std::size_t kept = 0;
            for (std::size_t i = 0; i < items.size();) {
                std::string_view prefix;
                if (continuationKind(items[i].tag, prefix) != 1) {
                    if (kept != i)
                        items[kept] = std::move(items[i]);
                    ++kept;
                    ++i;
                    continue;
                }
                Item joined{std::string(TrimBlanks(prefix)), std::move(items[i].value), items[i].quoted};
                std::string_view laterPrefix;
                for (++i; i < items.size() && continuationKind(items[i].tag, laterPrefix) == 2; ++i)
                    joined.value += items[i].value;
                items[kept++] = std::move(joined);
            }
            items.resize(kept);
        }
    }

    sections_.insert(sections_.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}

}  // namespace korvalix::ini
