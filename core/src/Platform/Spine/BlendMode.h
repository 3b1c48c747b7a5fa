// How a slot's pixels combine with what lies beneath.
#pragma once

namespace zav::Spine {

enum BlendMode : int { BlendMode_Normal = 0, BlendMode_Additive = 1, BlendMode_Multiply = 2, BlendMode_Screen = 3 };

}  // namespace zav::Spine
