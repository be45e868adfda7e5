// The diagram-type table: each type's name, drawing data, axis titles and
// hint; the built-in rows, then the templates read from files.
#include "diagram/templates/templates.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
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

// The built-in rows, then the file templates in use. Every file template ever
// put in use is kept, so that a figure drawn with one never loses it.
struct Registry {
    std::vector<DiagramType> types;
    std::deque<TemplateFile> kept;
    std::vector<const TemplateFile*> files;  // types[std::size(kRows) + i] is files[i]
};

Registry& registry() {
    static Registry r = [] {
        Registry out;
        out.types = built().types;
        return out;
    }();
    return r;
}

// The file template behind a row of the table, or nullptr for a built-in one.
const TemplateFile* fileBehind(const DiagramType& t) {
    const Registry& r = registry();
    const auto i = static_cast<std::size_t>(&t - r.types.data());
    return i < std::size(kRows) ? nullptr : r.files[i - std::size(kRows)];
}

}  // namespace

std::span<const DiagramType> diagramTypes() { return registry().types; }

bool isBuiltInType(std::string_view name) {
    return std::any_of(std::begin(kRows), std::end(kRows), [&](const Row& r) { return r.name == name; });
}

void useFileTemplates(std::vector<TemplateFile> templates) {
    std::sort(templates.begin(), templates.end(), [](const TemplateFile& a, const TemplateFile& b) {
        return a.drawing.diagramType < b.drawing.diagramType;
    });
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const std::string& name = templates[i].drawing.diagramType;
        if (isBuiltInType(name)) throw std::invalid_argument("\"" + name + "\" is a built-in diagram type");
        if (i > 0 && templates[i - 1].drawing.diagramType == name)
            throw std::invalid_argument("two templates are named \"" + name + "\"");
    }
    Registry& r = registry();
    r.types.resize(std::size(kRows));
    r.files.clear();
    for (TemplateFile& t : templates) {
        const TemplateFile& kept = r.kept.emplace_back(std::move(t));
        r.files.push_back(&kept);
        r.types.push_back({kept.drawing.diagramType, &kept.drawing, kept.hint});
    }
}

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
    if (const TemplateFile* file = fileBehind(*t)) return &file->fields;
    const std::optional<TemplateFields>& f = builtFields()[static_cast<std::size_t>(t - diagramTypes().data())];
    return f ? &*f : nullptr;
}

std::optional<rows::FieldTable> fieldRowsFor(std::string_view name) {
    const DiagramType* t = findDiagramType(name);
    if (!t || !t->drawing) return std::nullopt;
    if (const TemplateFile* file = fileBehind(*t)) return file->fieldTable();
    return kRows[static_cast<std::size_t>(t - diagramTypes().data())].drawing->fields;
}

}  // namespace velorin::diagram
