#pragma once
// A small JSON writer for the command-line outputs and the journal: keys in the order written (the
// documented schema order), numbers in their shortest round-trip form,
// non-finite numbers as null.

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

#include "records/number_text.h"

namespace korvalix {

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
    // A value that is JSON text already (a journal record as read), put in as it is.
    JsonWriter& raw(std::string_view json);
    template <std::integral T>
    requires(!std::same_as<T, bool>) JsonWriter& value(T number)
    {
        separate();
        AppendNumber(out_, number);
        return *this;
    }

    // The document with a closing line end.
    std::string text() const { return out_ + '\n'; }
    // The text written so far, handed over and cleared (the nesting stays):
    // a long document goes out piece by piece.
    std::string take()
    {
        std::string part;
        part.swap(out_);
        return part;
    }

private:
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);
    void separate();
    void appendString(std::string_view text);

    std::string out_;
    std::vector<bool> first_;  // per open container: nothing written in it yet
    bool afterKey_ = false;
};

}  // namespace korvalix
