/*
 * Builds JSON text by appending to out_, with a stack of per-container flags deciding where commas
 * go. Callers only call begin, key, value and end in document order. Every item first calls
 * separate, which writes a comma unless the item is first in its container or is the value right
 * after a key. Strings are escaped, and when their bytes are not strict UTF-8 their high bytes are
 * written as Latin-1 escapes.
 */
#include "records/json_writer.h"

#include <cmath>

namespace korvalix {

void JsonWriter::separate()
{
    // A value that follows a key goes straight after the colon, with no comma.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // Example: beginObject, key("a"), value(1), key("b"), value(2), endObject gives {"a":1,"b":2}.
    // The second key finds its container's flag false and writes the comma.
    if (!first_.empty()) {
        if (!first_.back())
            out_ += ',';
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::open(char bracket)
{
    separate();
    out_ += bracket;
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::close(char bracket)
{
    out_ += bracket;
    // Each close must match an earlier open. The closed container already counted as one item of
    // its parent through the separate call in open.
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    separate();
    appendString(name);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text)
{
    separate();
    appendString(text);
    return *this;
}

JsonWriter& JsonWriter::value(double number)
{
    if (!std::isfinite(number))
        return null();
    separate();
    AppendNumber(out_, number);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    separate();
    out_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null()
{
    separate();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json)
{
    separate();
    out_ += json;
    return *this;
}

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int follow = 0;
        unsigned low = 0x80, high = 0xBF;
        if (b < 0x80)
            follow = 0;
        else if (b >= 0xC2 && b <= 0xDF)
            follow = 1;
        else if (b >= 0xE0 && b <= 0xEF) {
            follow = 2;
            // E0 needs A0..BF to exclude overlong forms, and ED needs 80..9F to exclude
            // surrogates. F0 needs 90..BF and F4 needs 80..8F to stay within U+10FFFF. C0, C1 and
            // F5..FF fail at the else.
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            follow = 3;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        } else
            return false;
        // A sequence cut off at the end fails: a final "\xE2\x82" leaves 2 bytes where 3 are
        // needed.
        if (text.size() - i <= static_cast<std::size_t>(follow))
            return false;
        for (int j = 1; j <= follow; ++j) {
            const auto c = static_cast<unsigned char>(text[i + j]);
            if (c < (j == 1 ? low : 0x80) || c > (j == 1 ? high : 0xBF))
                return false;
        }
        i += follow + 1;
    }
    return true;
}

}  // namespace

void JsonWriter::appendString(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // Text that is not UTF-8 (a firmware string off the line, an odd file
    // name) is written byte by byte as Latin-1, so the document stays valid.
    const bool utf8 = IsUtf8(text);
    out_ += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out_ += '\\';
            out_ += c;
        } else if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !utf8)) {
            out_ += "\\u00";
            out_ += kHex[byte >> 4];
            out_ += kHex[byte & 0xF];
        } else {
            out_ += c;
        }
    }
    out_ += '"';
}

}  // namespace korvalix
