// How many of each series' points fall in each field of the template: the
// field summary that Copy Field Summary puts on the clipboard and
// plot-render --summary writes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "diagram/classified_rows.h"

namespace velorin::diagram {

// The column heads that follow the fields.
inline constexpr const char* kSummaryOutside = "outside the triangle";
inline constexpr const char* kSummaryTotal = "total";

struct FieldSummary {
    std::vector<std::string> fields;  // the template's fields, in its order
    struct Row {
        std::string series;
        std::vector<std::size_t> counts;  // one per field
        std::size_t outside = 0;          // points with a negative component
        std::size_t total = 0;
    };
    std::vector<Row> rows;  // one per series, in legend order
};

// Counts every row drawn under its template by the field it falls in (the
// field the classification table gives it). Throws std::invalid_argument for
// rows drawn without a template.
FieldSummary fieldSummary(const PlottedRows& rows);

// The summary as a table: a head line ("Series", the field names, "outside
// the triangle", "total") and one line of counts per series; an empty line;
// then the same with "Series (%)" at its head and each count as a percentage
// of the series' total, to one decimal with halves rounded up (empty for a
// series without points).
// As CSV (RFC 4180, CRLF line ends) and as tab-separated text (LF), quoted as
// the classification table is.
std::string fieldSummaryCsv(const FieldSummary& summary);
std::string fieldSummaryTsv(const FieldSummary& summary);

}  // namespace velorin::diagram
