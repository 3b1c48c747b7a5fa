// What a save and a load must carry over, recorded from a running game so that two moments can be
// compared: the DATA variables and the main script's variables with their types and values, the
// parser stack (scripts, read lines, states, waits), the scene tree (names, kinds, parents, x, y,
// layer, colour, running tweens with their elapsed time), the text tables' read positions, the
// macro, key-trigger, event and screen-space tables, and optionally a frame's pixels.
// Later subsystems add the fields of their objects to Record.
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
