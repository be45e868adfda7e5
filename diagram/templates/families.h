// One accessor per template; each family source defines its own.
#pragma once

#include "diagram/records.h"

namespace velorin::diagram::families {

// composition.cpp
const ClassificationTemplate& folk();
const ClassificationTemplate& pettijohnLowMatrix();   // matrix below 15 %
const ClassificationTemplate& pettijohnHighMatrix();  // matrix from 15 % to 75 %

// provenance.cpp
const ClassificationTemplate& dickinsonQFL();
const ClassificationTemplate& dickinsonQmFLt();

// plutonic.cpp
const ClassificationTemplate& streckeisenQAP();

}  // namespace velorin::diagram::families
