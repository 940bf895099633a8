#include "analysis/data_tokens.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace korvalix {

NumberCheck ParseWholeNumber(std::string_view token, std::int32_t& out)
{
    const char* p = token.data();
    const char* const end = p + token.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end)
        return NumberCheck::NotANumber;

    // Every character must be a digit even after the value has left the range,
    // so that "99999999999x" is reported as not a number rather than too large.
    constexpr std::uint64_t kBeyondRange = std::uint64_t{1} << 32;
    std::uint64_t magnitude = 0;
    for (; p != end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9)
            return NumberCheck::NotANumber;
        if (magnitude < kBeyondRange)
            magnitude = magnitude * 10 + digit;
    }
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (magnitude > limit)
        return NumberCheck::OutOfRange;
    out = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                             : static_cast<std::int64_t>(magnitude));
    return NumberCheck::Ok;
}

NumberCheck ParseRealNumber(std::string_view token, double& out)
{
    const char* p = token.data();
    const char* const end = p + token.size();
    // from_chars knows no leading '+'; after it, only the unsigned number may follow.
    if (p != end && *p == '+') {
        ++p;
        if (p == end || *p == '-')
            return NumberCheck::NotANumber;
    }
    double value = 0.0;
    const auto [stop, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range)
        return stop == end ? NumberCheck::OutOfRange : NumberCheck::NotANumber;
    if (error != std::errc{} || stop != end || !std::isfinite(value))
        return NumberCheck::NotANumber;
    out = value;
    return NumberCheck::Ok;
}

}  // namespace korvalix
