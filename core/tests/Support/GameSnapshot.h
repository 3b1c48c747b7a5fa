// What a save and a load must carry over, recorded from a running game so that two moments can be
// compared as text: the scene and the system objects in their save form (every object and
// component, time stamps left out) with the other elements of the save document, the DATA, GLOBAL
// and SYSTEM variables and each parser's script variables with their types and values, the parser
// stack (scripts, read lines, states, waits), the scene tree as it runs (names, kinds, parents, x, y,
// layer, colour, running tweens with their elapsed time, shown text), the backlog's lines with their
// voices and jump points, each movie's play state and position, the mouse position, the text tables'
// read positions, the macro, key-trigger, event and screen-space tables, and optionally a frame's
// pixels.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Image/Image2D.h"

namespace zav::Testing {

class GameSnapshot {
public:
    // The running game now; with a frame, its pixels too (RGBA8).
    static GameSnapshot Take(std::optional<Image::Image2D> frame = std::nullopt);

    // One line per recorded fact, in a fixed order.
    const std::vector<std::string>& Lines() const { return _lines; }

    // Equal facts, and pixels within the tolerance per channel when both hold a frame.
    static ::testing::AssertionResult Same(const GameSnapshot& expected, const GameSnapshot& actual,
                                           int tolerance = 2);

private:
    std::vector<std::string> _lines;
    std::optional<Image::Image2D> _frame;
};

}  // namespace zav::Testing
