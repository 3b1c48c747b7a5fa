// What the text commands share with the inline style tags of text boxes: reading a colour or a
// two-colour gradient from a command's tokens.
#pragma once

#include <optional>

#include "Code/81.Components/Buffers/FaceColour.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"

namespace zav::CmdHandlers {

struct ColourTokensResult {
    // Token 1 names text boxes rather than starting the colour.
    bool uses_textbox_name = false;
    FaceColour info;
    // The last token that belongs to the colour.
    int last_idx_included = 0;
};

// "#RRGGBB[AA]" or three or four numbers, then optionally "NN%" and a second colour. A line of the
// textShadow command has its shadow kind and thickness before the colour. Empty when no colour.
std::optional<ColourTokensResult> ParseColourFromTokens(const ParseInfo& info);

}  // namespace zav::CmdHandlers
