// The names the engine registers, as the guide's reference pages must cover them: every row of the
// command table (with whether its handler is built) and every function of the function table.
#pragma once

#include "DocCatalogue.h"

namespace zav::Docs {

DocCatalogue::Names EngineNames();

}  // namespace zav::Docs
