/*
 * Fits the render picture into the window at the largest uniform scale that shows it whole, and
 * centres it between two bars.
 */
#include "Code/88.Managers/RenderMgr/Letterbox.h"

#include <algorithm>

namespace zav {

std::optional<Letterbox> CalcLetterbox(const CoreMath::Vector2i& window_size, const CoreMath::Vector2i& render_size)
{
    // Also keeps the divisions below from dividing by zero.
    if (window_size.x() <= 0 || window_size.y() <= 0 || render_size.x() <= 0 || render_size.y() <= 0)
        return std::nullopt;
    const float W = static_cast<float>(window_size.x());
    const float H = static_cast<float>(window_size.y());
    const float w = static_cast<float>(render_size.x());
    const float h = static_cast<float>(render_size.y());
    const float sx = W / w;
    const float sy = H / h;
    Letterbox box;
    // The tighter side decides. A 1280x960 picture in a 1920x1080 window has ratios 1.5 and 1.125,
    // so it is scaled by 1.125 to 1440 wide, with offset_x 240.
    box.scale = std::min(sx, sy);
    box.bars_left_right = sx > sy;
    if (box.bars_left_right)
        box.offset_x = static_cast<int32_t>((W - w * sy) * 0.5f);
    else
        box.offset_y = static_cast<int32_t>((H - h * sx) * 0.5f);
    return box;
}

bool Letterbox::HasBars(const CoreMath::Vector2i& window_size, const CoreMath::Vector2i& render_size) const
{
    return scale * static_cast<float>(render_size.x()) < static_cast<float>(window_size.x()) ||
           scale * static_cast<float>(render_size.y()) < static_cast<float>(window_size.y());
}

}  // namespace zav
