// A decimal number written in full, as every format's reader takes one: a
// value too small for a double (1e-400) is 0, as a spreadsheet reads it; a
// value too large for one (1e400) is no number, and the spreadsheet shows
// it as the text written. A value a double holds only as a subnormal
// (1e-320) is that subnormal.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace velorin::workbook {

// Whether a decimal number that from_chars finds out of range is too small
// (rather than too large): the power of ten of its first non-zero digit,
// written exponent included, is negative. `s` is what from_chars took whole.
inline bool belowDoubleRange(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    std::int64_t power = 0;  // the power of ten of the first non-zero digit
    bool found = false, afterPoint = false;
    std::int64_t intDigits = 0, leadingZeros = 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            afterPoint = true;
            continue;
        }
        if (!found && s[i] != '0') {
            found = true;
            power = afterPoint ? -(leadingZeros + 1) : 0;
        }
        if (found && !afterPoint) ++intDigits;
        if (!found && afterPoint) ++leadingZeros;
    }
    if (!found) return true;
    if (intDigits > 0) power = intDigits - 1;
    std::int64_t exponent = 0;
    bool negative = false;
    if (i < s.size()) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
        for (; i < s.size() && exponent < 1'000'000'000; ++i) exponent = exponent * 10 + (s[i] - '0');
    }
    return power + (negative ? -exponent : exponent) < 0;
}

// The whole of [first, last) as a finite double, by the rule above.
inline bool readDecimal(const char* first, const char* last, double& out) {
    double v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ptr != last) return false;
    if (ec == std::errc()) {
        if (!std::isfinite(v)) return false;
        out = v;
        return true;
    }
    if (ec != std::errc::result_out_of_range || !belowDoubleRange(std::string_view(first, last - first)))
        return false;
    out = 0.0;
    return true;
}

}  // namespace velorin::workbook
