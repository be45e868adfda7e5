// The diagram-type table: each type's name, drawing data, axis titles and hint.
#include "diagram/templates/templates.h"

#include <array>
#include <optional>
#include <vector>

#include "diagram/templates/families.h"
#include "diagram/templates/field_regions.h"

namespace velorin::diagram {
namespace {

// The hints of the two types whose corners are easy to mix up; each pick
// attaches one more tooltip. Nine blanks stand between "base" and "and".
constexpr std::string_view kCompositionHint =
    "Quartz at Apex, Feldspar at Left base         and Rockfragments at Right base";
constexpr std::string_view kPlutonicHint =
    "Quartz at Apex, Alkali Feldspar at Left base         and Plagioclase Feldpar at Right base";

struct Row {
    std::string_view name;
    const rows::TemplateTable* drawing;  // nullptr: no template
    std::array<const char*, 3> titles;   // top, left, right; unused without a template
    std::string_view hint;
};

constexpr const char* kNoTitles = "";
const std::array<const char*, 3> kCompositionTitles{"Quartz", "Feldspar", "Rock fragments"};

// Menu order.
// clang-format off
const Row kRows[] = {
    {"Blank Triplot", nullptr, {kNoTitles, kNoTitles, kNoTitles}, {}},
    {"Sandstone", &families::kFolk, kCompositionTitles, kCompositionHint},
    {"Sandstone (matrix<15%)", &families::kPettijohnLowMatrix, kCompositionTitles, {}},
    {"Sandstone (15%<matrix<75%)", &families::kPettijohnHighMatrix, kCompositionTitles, {}},
    {"Sandstone Provenance (QFL)", &families::kDickinsonQFL, {"Q", "F", "L"}, {}},
    {"Sandstone Provenance (QmFLt)", &families::kDickinsonQmFLt, {"Qm", "F", "Lt"}, {}},
    {"Plutonic Rock", &families::kStreckeisenQAP, {"Quartz", "Alkali Feldspar", "Plagioclase Feldspar"}, kPlutonicHint},
};
// clang-format on

struct Built {
    std::vector<ClassificationTemplate> drawings;  // one per row with a template, kept in place
    std::vector<DiagramType> types;
};

const Built& built() {
    static const Built b = [] {
        Built out;
        out.drawings.reserve(std::size(kRows));
        for (const Row& r : kRows)
            if (r.drawing)
                out.drawings.push_back(rows::build(r.name, {r.titles[0], r.titles[1], r.titles[2]}, *r.drawing));
        std::size_t next = 0;
        for (const Row& r : kRows) out.types.push_back({r.name, r.drawing ? &out.drawings[next++] : nullptr, r.hint});
        return out;
    }();
    return b;
}

// One entry per row of kRows: the fields of its template, none for "Blank Triplot".
const std::vector<std::optional<TemplateFields>>& builtFields() {
    static const std::vector<std::optional<TemplateFields>> fields = [] {
        std::vector<std::optional<TemplateFields>> out;
        const Built& b = built();
        for (std::size_t i = 0; i < std::size(kRows); ++i) {
            out.emplace_back();
            if (kRows[i].drawing) out.back() = buildFields(*b.types[i].drawing, kRows[i].drawing->fields);
        }
        return out;
    }();
    return fields;
}

}  // namespace

std::span<const DiagramType> diagramTypes() { return built().types; }

const DiagramType* findDiagramType(std::string_view name) {
    for (const DiagramType& t : diagramTypes())
        if (t.name == name) return &t;
    return nullptr;
}

const ClassificationTemplate* templateFor(std::string_view name) {
    const DiagramType* t = findDiagramType(name);
    return t ? t->drawing : nullptr;
}

const TemplateFields* fieldsFor(std::string_view name) {
    const DiagramType* t = findDiagramType(name);
    if (!t) return nullptr;
    const std::optional<TemplateFields>& f = builtFields()[static_cast<std::size_t>(t - diagramTypes().data())];
    return f ? &*f : nullptr;
}

}  // namespace velorin::diagram
