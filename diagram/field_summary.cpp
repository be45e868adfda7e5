#include "diagram/field_summary.h"

#include <stdexcept>
#include <string_view>

#include "diagram/classification.h"

namespace velorin::diagram {
namespace {

std::string table(const FieldSummary& summary, char separator, std::string_view lineEnd) {
    std::string out;
    const auto head = [&](std::string_view first) {
        appendTableCell(out, first, separator);
        for (const std::string& f : summary.fields) {
            out += separator;
            appendTableCell(out, f, separator);
        }
        out += separator;
        out += kSummaryOutside;
        out += separator;
        out += kSummaryTotal;
        out += lineEnd;
    };
    const auto rowsOf = [&](const auto& number) {
        for (const FieldSummary::Row& r : summary.rows) {
            appendTableCell(out, r.series, separator);
            for (const std::size_t c : r.counts) {
                out += separator;
                number(c, r.total);
            }
            out += separator;
            number(r.outside, r.total);
            out += separator;
            number(r.total, r.total);
            out += lineEnd;
        }
    };
    head("Series");
    rowsOf([&](std::size_t count, std::size_t) { out += std::to_string(count); });
    out += lineEnd;
    head("Series (%)");
    rowsOf([&](std::size_t count, std::size_t total) {
        if (total == 0) return;
        // Tenths of a percent, halves rounded up as a spreadsheet rounds them, in whole numbers.
        const std::size_t tenths = (2000 * count + total) / (2 * total);
        out += std::to_string(tenths / 10);
        out += '.';
        out += static_cast<char>('0' + tenths % 10);
    });
    return out;
}

}  // namespace

FieldSummary fieldSummary(const PlottedRows& rows) {
    const TemplateFields* fields = rows.fields();
    if (!fields) throw std::invalid_argument("the diagram has no template, so its points have no fields");
    FieldSummary summary;
    for (const Field& f : fields->fields) summary.fields.push_back(f.name);
    for (const PointSet& s : rows.sets()) {
        FieldSummary::Row row{s.label, std::vector<std::size_t>(fields->fields.size(), 0)};
        for (std::size_t i = 0; i < s.t.size(); ++i) {
            const Field* f = fieldAt(*fields, {s.t[i], s.l[i], s.r[i]});
            if (f)
                ++row.counts[static_cast<std::size_t>(f - fields->fields.data())];
            else
                ++row.outside;
            ++row.total;
        }
        summary.rows.push_back(std::move(row));
    }
    return summary;
}

std::string fieldSummaryCsv(const FieldSummary& summary) { return table(summary, ',', "\r\n"); }
std::string fieldSummaryTsv(const FieldSummary& summary) { return table(summary, '\t', "\n"); }

}  // namespace velorin::diagram
