// The lookup from a diagram type's menu name to its template.
#include "diagram/templates/templates.h"

#include <array>

#include "diagram/templates/families.h"

namespace velorin::diagram {
namespace {

struct Entry {
    std::string_view diagramType;
    const ClassificationTemplate& (*make)();  // nullptr: no template
};

// Menu order.
constexpr std::array<Entry, 7> kByDiagramType{{
    {"Blank Triplot", nullptr},
    {"Sandstone", families::folk},
    {"Sandstone (matrix<15%)", families::pettijohnLowMatrix},
    {"Sandstone (15%<matrix<75%)", families::pettijohnHighMatrix},
    {"Sandstone Provenance (QFL)", families::dickinsonQFL},
    {"Sandstone Provenance (QmFLt)", families::dickinsonQmFLt},
    {"Plutonic Rock", families::streckeisenQAP},
}};

}  // namespace

const ClassificationTemplate* templateFor(std::string_view diagramType) {
    for (const Entry& e : kByDiagramType)
        if (e.diagramType == diagramType) return e.make ? &e.make() : nullptr;
    return nullptr;
}

const std::vector<std::string>& diagramTypes() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Entry& e : kByDiagramType) out.emplace_back(e.diagramType);
        return out;
    }();
    return names;
}

}  // namespace velorin::diagram
