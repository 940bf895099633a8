#pragma once
// A small JSON writer for the --json outputs: keys in the order written (the
// documented schema order), numbers in their shortest round-trip form,
// non-finite numbers as null.

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

#include "cli/number_text.h"

namespace korvalix::cli {

class JsonWriter {
public:
    JsonWriter& beginObject() { return open('{'); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray() { return open('['); }
    JsonWriter& endArray() { return close(']'); }
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(double number);
    JsonWriter& value(bool flag);
    JsonWriter& null();
    template <std::integral T>
    requires(!std::same_as<T, bool>) JsonWriter& value(T number)
    {
        separate();
        AppendNumber(out_, number);
        return *this;
    }

    // The document with a closing line end.
    std::string text() const { return out_ + '\n'; }

private:
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);
    void separate();
    void appendString(std::string_view text);

    std::string out_;
    std::vector<bool> first_;  // per open container: nothing written in it yet
    bool afterKey_ = false;
};

}  // namespace korvalix::cli
