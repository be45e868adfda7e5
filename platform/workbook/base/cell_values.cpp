#include "platform/workbook/base/cell_values.h"

#include <array>

namespace velorin::workbook {

namespace {

// Reads exactly `digits` decimal digits at `i` (at least that many with
// `atLeast`, nine at most), as an integer.
bool digitsAt(std::string_view s, std::size_t& i, int digits, std::int64_t& out, bool atLeast = false) {
    const std::size_t from = i;
    out = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && (atLeast || i - from < static_cast<std::size_t>(digits))) {
        if (i - from >= 9) return false;  // no field of a date needs more
        out = out * 10 + (s[i] - '0');
        ++i;
    }
    return atLeast ? i - from >= static_cast<std::size_t>(digits) : i - from == static_cast<std::size_t>(digits);
}

bool takes(std::string_view s, std::size_t& i, char c) {
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
}

// "hh:mm:ss" with an optional fraction of a second (Office Open XML: the
// seconds optional too), as a fraction of a day.
bool timeOfDay(std::string_view s, std::size_t& i, IsoDateForm form, double& day) {
    std::int64_t h = 0, mi = 0, sec = 0;
    if (!digitsAt(s, i, 2, h) || !takes(s, i, ':') || !digitsAt(s, i, 2, mi)) return false;
    double frac = 0;
    const bool seconds = i < s.size() && s[i] == ':';
    if (seconds) {
        ++i;
        if (!digitsAt(s, i, 2, sec)) return false;
    } else if (!form.officeOpenXml) {
        return false;
    }
    if (seconds && i < s.size() && (s[i] == '.' || (!form.officeOpenXml && s[i] == ','))) {
        double scale = 0.1;
        const std::size_t from = ++i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10) frac += (s[i] - '0') * scale;
        if (i == from && !form.officeOpenXml) return false;
    }
    if (h > 24 || mi > 59 || sec > 60) return false;
    day =
        (static_cast<double>(h) * 3600.0 + static_cast<double>(mi) * 60.0 + static_cast<double>(sec) + frac) / 86400.0;
    return true;
}

// A time zone at the end ("Z", "+01:00"); passed over: the spreadsheet shows
// the time as written.
bool zone(std::string_view s, std::size_t& i, IsoDateForm form) {
    if (i == s.size()) return true;
    if (form.officeOpenXml) {
        if (s[i] != 'Z' && s[i] != '+' && s[i] != '-') return false;
        i = s.size();
        return true;
    }
    if (s[i] == 'Z') return ++i == s.size();
    if (s[i] != '+' && s[i] != '-') return false;
    ++i;
    std::int64_t h, m;
    return digitsAt(s, i, 2, h) && takes(s, i, ':') && digitsAt(s, i, 2, m) && i == s.size();
}

}  // namespace

bool isLeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool isCalendarDate(std::int64_t y, std::int64_t m, std::int64_t d) {
    static constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m >= 1 && m <= 12 && d >= 1 && d <= kMonthDays[static_cast<std::size_t>(m - 1)] + (m == 2 && isLeapYear(y));
}

std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool isoDateToSerial(std::string_view s, IsoDateForm form, DateSystem system, double& serial) {
    s = trimmed(s);
    std::size_t i = 0;
    double days = 0;
    // Office Open XML may give a time alone; a date starts "yyyy-".
    const bool hasDate = !form.officeOpenXml || (s.size() >= 10 && s[4] == '-');
    if (hasDate) {
        const bool negative = !form.officeOpenXml && !s.empty() && s[0] == '-';
        if (negative) ++i;
        std::int64_t y, m, d;
        if (!digitsAt(s, i, 4, y, !form.officeOpenXml) || !takes(s, i, '-') || !digitsAt(s, i, 2, m) ||
            !takes(s, i, '-') || !digitsAt(s, i, 2, d))
            return false;
        if (negative) y = -y;
        if (!isCalendarDate(y, m, d)) return false;
        std::int64_t rel = daysFromCivil(y, m, d);
        switch (system) {
        case DateSystem::Serial1904: rel -= daysFromCivil(1904, 1, 1); break;
        case DateSystem::Serial1900:
            rel -= daysFromCivil(1899, 12, 30);
            if (rel > 0 && rel <= 60) rel -= 1;  // the 1900 system's 29 February 1900 comes after
            break;
        case DateSystem::Calendar: rel -= daysFromCivil(1899, 12, 30); break;
        }
        days = static_cast<double>(rel);
    }
    double day = 0;
    if (form.officeOpenXml) {
        if (hasDate && i < s.size() && (s[i] == 'T' || s[i] == ' ')) ++i;
        if (i < s.size()) {
            if (!timeOfDay(s, i, form, day) || !zone(s, i, form) || i != s.size()) return false;
        } else if (!hasDate) {
            return false;
        }
    } else {
        if (i < s.size() && s[i] == 'T' && (++i, !timeOfDay(s, i, form, day))) return false;
        if (!zone(s, i, form)) return false;
    }
    serial = days + day;
    return true;
}

}  // namespace velorin::workbook
