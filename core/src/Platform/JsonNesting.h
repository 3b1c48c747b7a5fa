// A cheap look at a JSON text before a parser that recurses per level sees it: a deep document costs
// such a parser a stack frame per bracket.
#pragma once

#include <string_view>

namespace zav::JsonNesting {

// Whether the text's arrays and objects nest deeper than the limit; brackets inside strings do not count.
bool DeeperThan(std::string_view text, int limit);

}  // namespace zav::JsonNesting
