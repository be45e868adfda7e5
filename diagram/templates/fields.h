// The fields of a classification template as data: the closed regions into
// which its boundary segments and the triangle's edges divide the triangle,
// each with the name its field label gives it and, on the provenance
// templates, the group that a letter-spaced label names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diagram/records.h"

namespace velorin::diagram {

struct Field {
    std::string name;   // as a person writes it: "Recycled Orogenic"
    std::string group;  // "Continental Block"; empty where no label names a group
    int label = 0;      // the number of the field label that names it, from 1
    // The region's corners, normalised (T + L + R = 1), counter-clockwise as
    // drawn; junctions along a straight stretch are corners too.
    std::vector<TernaryTriple> corners;
    // The corners' least and greatest T and R.
    double lowT = 0, highT = 0, lowR = 0, highR = 0;
};

struct TemplateFields {
    std::string diagramType;
    std::vector<Field> fields;  // in the order of the labels that name them
};

// A label's text as a person writes it. A letter-spaced text loses its
// spacing ("C   o   n ...   k" gives "Continental Block"). A line break
// becomes a blank, except right after a hyphen, or a slash that ends a word,
// where the lines join: "Recycled\nOrogenic" gives "Recycled Orogenic",
// "Syeno-\ngranite" gives "Syeno-granite" and "Diorite/Gaabbro/\nAnorthosite"
// gives "Diorite/Gaabbro/Anorthosite", while "Monzodiorite /\nMonzogabbro"
// gives "Monzodiorite / Monzogabbro". Spellings stay as they are.
std::string fieldName(std::string_view labelText);

}  // namespace velorin::diagram
