#pragma once
// Token level of the data section: white-space separated tokens, and the two
// kinds of numbers a row may hold.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvalix {

enum class NumberCheck { Ok, NotANumber, OutOfRange };

// Optional sign and decimal digits only, within the signed 32-bit range.
NumberCheck ParseWholeNumber(std::string_view token, std::int32_t& out);

// A finite decimal floating-point number (optional sign, digits, point, exponent);
// "inf", "nan" and hexadecimal forms are refused.
NumberCheck ParseRealNumber(std::string_view token, double& out);

// Hands out the white-space separated tokens of a text one by one, without
// copying; line ends are white space like any other.
//
// The text is looked at 64 bytes at a time: one mask of its blank bytes gives
// where every token of the block starts and ends, so that finding the next
// token never waits for the bytes of the one before it.
class TokenCursor {
public:
    explicit TokenCursor(std::string_view text)
        : block_(text.data()), end_(text.data() + text.size()), pos_(text.data())
    {
        LoadBlock();
    }

    // The next token; empty once the text is used up.
    [[gnu::always_inline]] std::string_view Next()
    {
        while (starts_ == 0) {
            if (end_ - block_ <= kBlock) {
                pos_ = end_;
                return {};
            }
            NextBlock();
        }
        const char* const start = block_ + std::countr_zero(starts_);
        starts_ &= starts_ - 1;
        // A token that runs past this block ends in a later one, which holds
        // no start before that end.
        while (ends_ == 0 && block_ < end_)
            NextBlock();
        pos_ = ends_ == 0 ? end_ : block_ + std::countr_zero(ends_);
        ends_ &= ends_ - 1;
        return {start, static_cast<std::size_t>(pos_ - start)};
    }

    // The next token read as a whole number; `token` is empty once the text is
    // used up. Numbers of up to seven digits, nearly all of a data file, are
    // read eight bytes at a time without a branch per digit; anything else
    // takes the careful way through ParseWholeNumber.
    NumberCheck NextWholeNumber(std::int32_t& out, std::string_view& token)
    {
        token = Next();
        const bool negative = !token.empty() && token[0] == '-';
        const char* const digits = token.data() + negative;
        const auto count = static_cast<int>(token.size()) - static_cast<int>(negative);
        if (count > 0 && count < 8 && end_ - digits >= 8) {
            std::uint64_t word;
            std::memcpy(&word, digits, 8);
            const std::uint64_t values = word ^ 0x3030303030303030;  // digits become 0..9
            if (LeadingDigits(values) >= count) {
                // Shifting the digits to the top puts zeros in front of them.
                const auto magnitude = static_cast<std::int32_t>(DigitsValue(values << (8 * (8 - count))));
                out = negative ? -magnitude : magnitude;
                return NumberCheck::Ok;
            }
        }
        return token.empty() ? NumberCheck::Ok : ParseWholeNumber(token, out);
    }

    static bool IsBlank(char c) { return kBlank[static_cast<unsigned char>(c)]; }

    // Where the next token search starts: everything before it has been handed out or skipped.
    const char* Position() const { return pos_; }

private:
    static constexpr std::ptrdiff_t kBlock = 64;

    void NextBlock()
    {
        block_ += kBlock;
        LoadBlock();
    }

    // Token starts and ends of the block at block_; bytes past the text count
    // as blank, so the last token ends where the text does.
    void LoadBlock()
    {
        const std::uint64_t blank = end_ - block_ >= kBlock ? BlankMask(block_) : TailBlankMask();
        const std::uint64_t filled = ~blank;
        const std::uint64_t filledBefore = (filled << 1) | lastFilled_;
        starts_ = filled & ~filledBefore;
        ends_ = blank & filledBefore;
        lastFilled_ = filled >> 63;
    }

    std::uint64_t TailBlankMask() const
    {
        std::uint64_t blank = ~std::uint64_t{0};
        for (std::ptrdiff_t i = 0; i < end_ - block_; ++i)
            if (!IsBlank(block_[i]))
                blank &= ~(std::uint64_t{1} << i);
        return blank;
    }

    // One bit per byte of p[0..63], lowest bit first: set where the byte is blank.
    static std::uint64_t BlankMask(const char* p)
    {
#if defined(__SSE2__)
        std::uint64_t mask = 0;
        for (int i = 0; i < kBlock; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i space = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
            // '\t' .. '\r' are 9..13: bytes - 9 is at most 4 exactly for them.
            const __m128i fromTab = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
            const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, _mm_set1_epi8(4)), fromTab);
            mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_or_si128(space, control)))} << i;
        }
        return mask;
#else
        std::uint64_t mask = 0;
        for (int i = 0; i < kBlock; ++i)
            mask |= std::uint64_t{IsBlank(p[i])} << i;
        return mask;
#endif
    }

    // Number of leading bytes (first character lowest) that hold 0..9, i.e. were
    // digits before the XOR with '0'.
    static int LeadingDigits(std::uint64_t x)
    {
        constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0, kLowNibbles = 0x0F0F0F0F0F0F0F0F;
        // 0..9 exactly when the high nibble is 0 and the low nibble + 6 stays below 16.
        const std::uint64_t odd = (x & kHighNibbles) | (((x & kLowNibbles) + 0x0606060606060606) & kHighNibbles);
        const std::uint64_t flags = (((odd >> 4) & kLowNibbles) + 0x7F7F7F7F7F7F7F7F) & 0x8080808080808080;
        return flags == 0 ? 8 : std::countr_zero(flags) / 8;
    }

    // Value of eight digit values 0..9, one a byte, the lowest byte most significant.
    static std::uint32_t DigitsValue(std::uint64_t v)
    {
        v = v * 10 + (v >> 8);
        v = (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
             (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
            32;
        return static_cast<std::uint32_t>(v);
    }

    static constexpr std::array<bool, 256> kBlank = [] {
        std::array<bool, 256> blank{};
        for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'})
            blank[c] = true;
        return blank;
    }();

    const char* block_;  // the 64 bytes looked at
    const char* end_;
    const char* pos_;
    std::uint64_t starts_ = 0;      // token starts in the block not yet handed out
    std::uint64_t ends_ = 0;        // token ends (the blank after it) in the block not yet passed
    std::uint64_t lastFilled_ = 0;  // 1 when the byte before the block belongs to a token
};

}  // namespace korvalix
