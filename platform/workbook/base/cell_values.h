// What every format's cell values are read with: white space trimmed, numbers
// as XML Schema writes doubles, and ISO 8601 dates and times as serial numbers
// (days since 30 December 1899, as spreadsheets count them).
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <string_view>

namespace velorin::workbook {

// XML's white space: blank, tab, line feed, carriage return.
inline bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// `s` without the XML white space around it (inline: numbers in cells pass here).
inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isXmlSpace(s.back())) s.remove_suffix(1);
    return s;
}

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

// True when all of `s` is one finite number as from_chars reads it (no sign
// but '-', no white space); `out` holds it. The same rule in every format: a
// value too small for a double (1e-400) is 0, as a spreadsheet reads it; one
// too large (1e400) is no number, and the spreadsheet shows the text written;
// one a double holds only as a subnormal (1e-320) is that subnormal.
inline bool wholeFiniteNumber(std::string_view s, double& out) {
    double v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ptr != s.data() + s.size()) return false;
    if (ec == std::errc()) {
        if (!std::isfinite(v)) return false;
        out = v;
        return true;
    }
    if (ec != std::errc::result_out_of_range || !belowDoubleRange(s)) return false;
    out = 0.0;
    return true;
}

// A finite number in the form XML Schema writes doubles, white space around
// it and a leading '+' taken; "inf", "nan" and numbers beyond the range of a
// double are no numbers (a spreadsheet shows such a value as the text it
// is), and numbers too small for one are 0.
inline bool parseNumber(std::string_view s, double& out) {
    s = trimmed(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    return !s.empty() && wholeFiniteNumber(s, out);
}

// The proleptic Gregorian calendar: a year is a leap year when divisible by
// 4 and not by 100, or by 400; "2019-02-29", "2019-02-30" and "1900-02-29"
// are no dates.
bool isLeapYear(std::int64_t year);
bool isCalendarDate(std::int64_t year, std::int64_t month, std::int64_t day);
// Days from 1970-01-01 to a calendar date (negative before it).
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);

// How a format writes an ISO 8601 date and time; the formats differ only in
// what else they take around the same dates.
struct IsoDateForm {
    // Office Open XML (a cell of type "d"): a time alone ("12:00"), minutes
    // without seconds, a blank in place of the 'T', anything after a zone's
    // first character, a fraction of a second of no digits. Otherwise XML
    // Schema (OpenDocument): a date always, seconds always, a year of more
    // than four digits or with a sign, a fraction after '.' or ',', a zone
    // "Z" or "+hh:mm" alone, after the date or the time.
    bool officeOpenXml = false;
};
inline constexpr IsoDateForm kOfficeOpenXmlDate{true};
inline constexpr IsoDateForm kXmlSchemaDate{false};

// Which day serial 0 is: 30 December 1899 counted as spreadsheets of the
// 1900 date system count it (a 29 February 1900 between day 59 and day 61,
// so dates before March 1900 are one day less), 1 January 1904, or 30
// December 1899 on the plain calendar.
enum class DateSystem : std::uint8_t { Serial1900, Serial1904, Calendar };

// The serial number of an ISO 8601 date and time, white space around it
// taken: "2019-03-01T12:00:00" is 43525.5 in the 1900 system. False for any
// other text, a date not in the calendar among them.
bool isoDateToSerial(std::string_view text, IsoDateForm form, DateSystem system, double& serial);

}  // namespace velorin::workbook
