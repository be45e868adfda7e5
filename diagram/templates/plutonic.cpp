// Plutonic rocks on quartz (apex), alkali feldspar (bottom left) and
// plagioclase feldspar (bottom right), after Streckeisen (1976).
#include "diagram/templates/families.h"
#include "diagram/templates/template_table.h"

namespace velorin::diagram::families {
namespace {

using namespace rows;

// Segments 2 to 5 are straight between their stored ends; at the top end the
// share R/(L+R) lies 0.0125 further from 0.5 than at the foot.
// clang-format off
const SegmentRow kQAPSegments[] = {
    {{0.6, 0.4, 0}, {0.6, 0, 0.4}, solid},           // T = 0.6
    {{0, 0.9, 0.1}, {0.6, 0.365, 0.035}, solid},     // foot at R/(L+R) = 0.1
    {{0, 0.1, 0.9}, {0.6, 0.035, 0.365}, solid},     // foot at 0.9
    {{0, 0.65, 0.35}, {0.6, 0.265, 0.135}, solid},   // foot at 0.35
    {{0, 0.35, 0.65}, {0.6, 0.135, 0.265}, solid},   // foot at 0.65
    {{0.2, 0.8, 0}, {0.2, 0, 0.8}, solid},           // T = 0.2
    {{0.05, 0.95, 0}, {0.05, 0, 0.95}, solid},       // T = 0.05
    {{0.9, 0, 0.1}, {0.9, 0.1, 0}, solid},           // T = 0.9
};
// clang-format on

// Labels 2 to 4 share T and L and differ in R only: their sums spread them
// over three columns of the lowest band.
const LabelRow kQAPLabels[] = {
    {{-0.075, 1.5, 0.05}, "Alkali Feldspar\nSyenite", 10, 0, byDefault},
    {{0.02, 1.5, 0.35}, "Syenite", 10, 0, byDefault},
    {{0.02, 1.5, 1.3}, "Monzonite", 10, 0, byDefault},
    {{0.02, 1.5, 3.4}, "Monzodiorite /\nMonzogabbro", 10, 0, byDefault},
    {{-0.055, 0.2, 0.85}, "Diorite/Gaabbro/\nAnorthosite", 10, 0, byDefault},
    {{0.1, -0.005, 1.0}, "Qtz Diorite/\nQtz Gaabbro/\nQtz Anorthosite", 10, 0, byDefault},
    {{0.08, 0.3, 0.6}, "Qtz Monzodiorite/\nQtz Monzogaabbro/", 10, 0, byDefault},
    {{0.1, 0.46, 0.44}, "Qtz Monzonite", 10, 0, byDefault},
    {{0.1, 0.76, 0.14}, "Qtz Syenite", 10, 0, byDefault},
    {{0.075, 0.925, 0}, "Alkali Feldspar\nQtz Syenite", 10, 0, byDefault},
    {{0.3, 0.75, -0.1}, "Alkali Feldspar\nGranite", 10, 0, byDefault},
    {{0.3, 0.55, 0.15}, "Syeno-\ngranite", 10, 0, byDefault},
    {{0.3, 0.38, 0.32}, "Monzo-\ngranite", 10, 0, byDefault},
    {{0.3, 0.19, 0.51}, "Grano-\ndiorite", 10, 0, byDefault},
    {{0.3, 0.08, 0.62}, "Tonalite", 10, -65, byDefault},
    {{0.7, 0.19, 0.11}, "Qtz-rich\ngranitoid", 10, 0, byDefault},
    {{0.93, -0.01, 0.07}, "Quartzolite", 10, 0, byDefault},
};

// Two labels stand left of segment 3 and name the column right of it, the
// column the lowest band and the band from 0.2 to 0.6 would otherwise leave
// without a name: "Diorite/Gaabbro/\nAnorthosite" below the base and the
// rotated "Tonalite", whose text runs down across segment 3.
const AcrossRow kQAPAcross[] = {{5, 3}, {15, 3}};

}  // namespace

constinit const TemplateTable kStreckeisenQAP{
    kQAPSegments, kQAPLabels, "based on Streckeisen, 1976", {{}, kQAPAcross, {}}};

}  // namespace velorin::diagram::families
