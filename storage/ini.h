#pragma once
// INI text files as the program keeps them: an ordered list of sections, each
// an ordered list of tagged items. One IniFile serves one load or one save.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/ini_text.h"

namespace korvalix::ini {

class IniFile {
public:
    // Adds the sections and items of INI text; runs of continuation lines
    // ("TAG Line0001", "TAG Line0002", ...) become one item.
    void readText(std::string_view bytes);
    // 0, or a negative result of ReadWholeFile (storage/file_read.h): the object
    // is unchanged when the file cannot be opened, is no regular file or is too
    // large; a read broken off part-way keeps the complete lines, continuation
    // runs not joined.
    int readFromFile(const std::string& path);

    // The file's exact bytes: CR LF lines, " = ", quoted escaped strings,
    // values over 80 bytes spread over numbered continuation lines.
    std::string text() const;
    // 0 or negative. The target is replaced atomically or not at all.
    int writeToFile(const std::string& path) const;

    // A put replaces every same-tag item of the section at the first one's place.
    void putString(std::string_view section, std::string_view tag, std::string_view value);
    void putInt(std::string_view section, std::string_view tag, std::int32_t value);
    void putDouble(std::string_view section, std::string_view tag, double value);

    // kFound, kMissing or negative. `out` is cleared first and receives at most
    // bufferSize - 1 bytes of the unescaped value.
    int getString(std::string_view section, std::string_view tag, std::string& out, std::size_t bufferSize) const;
    // kFound, kMissing or kMalformed; `out` is touched only on kFound.
    int getInt(std::string_view section, std::string_view tag, std::int32_t& out) const;
    int getDouble(std::string_view section, std::string_view tag, double& out) const;

private:
    struct Item {
        std::string tag;
        std::string value;  // as it stands in the file: escaped, without enclosing quotes
        bool quoted = false;
    };
    struct Section {
        std::string name;
        std::vector<Item> items;
    };

    void parse(std::string_view bytes, bool joinContinuations);
    const Item* find(std::string_view section, std::string_view tag) const;
    void put(std::string_view section, std::string_view tag, std::string value, bool quoted);

    std::vector<Section> sections_;
};

}  // namespace korvalix::ini
