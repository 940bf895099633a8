// Arbitrary bytes as INI text: the reader, every getter and the writer must
// cope, and strings put through the writer must come back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "storage/ini.h"

namespace {

using korvalix::ini::IniFile;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void queryAll(const IniFile& file, std::string_view section, std::string_view tag)
{
    for (std::size_t bufferSize :
         {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{1024}, std::size_t{1} << 20}) {
        std::string text = "stale";
        const int result = file.getString(section, tag, text, bufferSize);
        require(result <= 1);
        require(bufferSize == 0 ? text.empty() : text.size() < bufferSize);
        require(result == 1 || text.empty());
    }
    std::int32_t number = 12345;
    if (file.getInt(section, tag, number) != 1)
        require(number == 12345);
    double value = 0.5;
    if (file.getDouble(section, tag, value) != 1)
        require(value == 0.5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    IniFile file;
    file.readText(bytes);
    static constexpr std::string_view kNames[][2] = {
        {"GENERAL INFO", "FILE TYPE"},
        {"PANEL POSITION", "MAINPANEL FULLSCREEN"},
        {"DIRECTORIES", "DATA FILE"},
        {"IP ADDRESSES", "IP ADDR 1"},
        {"POTENCY", "CH0 "},
        {"EQUATION CH0", "X^0"},
        {"", ""},
    };
    for (const auto& [section, tag] : kNames)
        queryAll(file, section, tag);

    // Names drawn from the input: its first two lines, whatever they hold.
    const std::size_t firstEnd = std::min(bytes.find('\n'), bytes.size());
    const std::string_view firstLine = bytes.substr(0, firstEnd);
    const std::string_view rest = bytes.substr(std::min(firstEnd + 1, bytes.size()));
    const std::string_view secondLine = rest.substr(0, std::min(rest.find('\n'), rest.size()));
    queryAll(file, firstLine, secondLine);
    queryAll(file, secondLine, firstLine);

    // Writing what was read must give text that reads again without trouble.
    const std::string written = file.text();
    IniFile reread;
    reread.readText(written);
    queryAll(reread, firstLine, secondLine);
    (void)reread.text();

    // Any byte string put through the writer comes back byte for byte,
    // and so do the numbers.
    IniFile built;
    built.putString(firstLine, "VALUE", rest);
    built.putString(firstLine, "EMPTY", "");
    built.putDouble(firstLine, "NUMBER", static_cast<double>(size) / 7.0);
    built.putInt(firstLine, "COUNT", static_cast<std::int32_t>(size) - 1000);
    IniFile back;
    back.readText(built.text());
    // A header line holds any name but one with a line end, or one too long for a line.
    const std::string_view sectionName = korvalix::ini::TrimBlanks(firstLine);
    if (!sectionName.empty() && sectionName.size() <= 1022 &&
        sectionName.find_first_of(std::string_view("\r\0", 2)) == std::string_view::npos) {
        std::string value;
        require(back.getString(firstLine, "VALUE", value, rest.size() + 1) == 1);
        require(value == rest);
        require(back.getString(firstLine, "EMPTY", value, 16) == 1 && value.empty());
        double number = 0.0;
        require(back.getDouble(firstLine, "NUMBER", number) == 1);
        std::int32_t count = 0;
        require(back.getInt(firstLine, "COUNT", count) == 1 && count == static_cast<std::int32_t>(size) - 1000);
        require(back.text() == built.text());
    }
    return 0;
}
