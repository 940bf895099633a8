/*
 * Builds, writes and edits the INI file held in memory; the reading side lives in its own file.
 * Sections and items keep the order in which they were read or first put. put finds a section and
 * a tag by SameName, so names that differ only in ASCII case or surrounding blanks reach the same
 * entry. Values are stored as their file text (escaped strings, formatted numbers), and the typed
 * getters parse that text only when asked.
 */
#include "storage/ini.h"

#include <algorithm>

#include "storage/safe_write.h"

namespace korvalix::ini {

namespace {

// Longer value texts are spread over continuation lines of this many bytes.
constexpr std::size_t kMaxValueBytesPerLine = 80;

void appendItemLine(std::string& out, std::string_view tag, std::string_view value, bool quoted)
{
    out += tag;
    out += " = ";
    if (quoted)
        out += '"';
    out += value;
    if (quoted)
        out += '"';
    out += "\r\n";
}

std::string continuationTag(std::string_view tag, std::size_t lineNumber)
{
    std::string number = std::to_string(lineNumber);
    if (number.size() < 4)
        number.insert(0, 4 - number.size(), '0');
    std::string out(tag);
    out += " Line";
    out += number;
    return out;
}

}  // namespace

std::string IniFile::text() const
{
    std::string out;
    for (const Section& section : sections_) {
        out += '[';
        out += section.name;
        out += "]\r\n";
        for (const Item& item : section.items) {
            const std::string_view value = item.value;
            // A value of exactly 80 bytes stays on one plain line. An 81-byte value becomes "TAG
            // Line0001" with 80 bytes and "TAG Line0002" with 1.
            if (value.size() <= kMaxValueBytesPerLine) {
                appendItemLine(out, item.tag, value, item.quoted);
                continue;
            }
            // The cut ignores escape sequences: the reader joins before unescaping.
            std::size_t lineNumber = 1;
            // Example: a 200-byte value is cut at 0, 80 and 160, giving three lines of 80, 80 and
            // 40 bytes.
            for (std::size_t at = 0; at < value.size(); at += kMaxValueBytesPerLine) {
                appendItemLine(out, continuationTag(item.tag, lineNumber++), value.substr(at, kMaxValueBytesPerLine),
                               item.quoted);
            }
        }
        // A blank line closes each section.
        out += "\r\n";
    }
    return out;
}

int IniFile::writeToFile(const std::string& path) const
{
    // Any failure of the atomic write becomes kFileError, and the reason carried in the Status is
    // dropped.
    return WriteFileAtomically(path, text()).ok() ? 0 : kFileError;
}

void IniFile::put(std::string_view section, std::string_view tag, std::string value, bool quoted)
{
    auto owner =
        std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) { return SameName(s.name, section); });
    if (owner == sections_.end()) {
        // A new section goes last, under the trimmed name as passed.
        sections_.push_back(Section{std::string(TrimBlanks(section)), {}});
        owner = sections_.end() - 1;
    }
    const std::string_view trimmedTag = TrimBlanks(tag);
    std::vector<Item>& items = owner->items;
    const auto sameTag = [&](const Item& i) { return SameName(i.tag, trimmedTag); };
    const auto first = std::find_if(items.begin(), items.end(), sameTag);
    if (first == items.end()) {
        items.push_back(Item{std::string(trimmedTag), std::move(value), quoted});
        return;
    }
    // Later duplicates of the tag, such as those in a hand-edited file read earlier, are removed.
    // The first one is then overwritten, so the item keeps its place in the file and takes the tag
    // spelling given to put.
    items.erase(std::remove_if(first + 1, items.end(), sameTag), items.end());
    *first = Item{std::string(trimmedTag), std::move(value), quoted};
}

void IniFile::putString(std::string_view section, std::string_view tag, std::string_view value)
{
    // The value is stored escaped and written between quotes; getString unescapes it again.
    put(section, tag, EscapeString(value), true);
}

void IniFile::putInt(std::string_view section, std::string_view tag, std::int32_t value)
{
    put(section, tag, FormatInt(value), false);
}

void IniFile::putDouble(std::string_view section, std::string_view tag, double value)
{
    put(section, tag, FormatDouble(value), false);
}

const IniFile::Item* IniFile::find(std::string_view section, std::string_view tag) const
{
    // Only the first section of a name counts: items under a repeated header
    // of a hand-edited file are never found.
    const auto owner =
        std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) { return SameName(s.name, section); });
    if (owner == sections_.end())
        return nullptr;
    const auto item =
        std::find_if(owner->items.begin(), owner->items.end(), [&](const Item& i) { return SameName(i.tag, tag); });
    // The pointer is used at once by the getters, because a later put can move items in the
    // vectors.
    return item == owner->items.end() ? nullptr : &*item;
}

int IniFile::getString(std::string_view section, std::string_view tag, std::string& out, std::size_t bufferSize) const
{
    out.clear();
    // bufferSize 0 leaves no room at all, and bufferSize - 1 would wrap around.
    if (bufferSize == 0)
        return kBadArgument;
    const Item* item = find(section, tag);
    if (item == nullptr)
        return kMissing;
    out = UnescapeString(item->value);
    // Example: bufferSize 4 and the value "abcdef" give "abc".
    if (out.size() > bufferSize - 1)
        out.resize(bufferSize - 1);
    return kFound;
}

int IniFile::getInt(std::string_view section, std::string_view tag, std::int32_t& out) const
{
    const Item* item = find(section, tag);
    // The reader strips the enclosing quotes, so a quoted "12" reads as 12. Text such as "12a"
    // gives kMalformed.
    return item == nullptr ? kMissing : ParseInt(item->value, out);
}

int IniFile::getDouble(std::string_view section, std::string_view tag, double& out) const
{
    const Item* item = find(section, tag);
    return item == nullptr ? kMissing : ParseDouble(item->value, out);
}

}  // namespace korvalix::ini
