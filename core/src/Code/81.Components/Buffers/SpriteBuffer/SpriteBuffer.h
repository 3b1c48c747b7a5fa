// The render buffer of every image-like object: draws the object's current animation frame (and the
// frame a transition moves to) with its transform, colour, mask and effects through the one shared
// sprite implementation.
#pragma once

#include <memory>
#include <vector>

#include "Code/81.Components/Component.h"

namespace zav {

class CSpriteBufferImpl;
class NObj;
class NShader;

class CSpriteBuffer : public CComponent {
public:
    CSpriteBuffer() = default;
    ~CSpriteBuffer() override;

    // The copy shares the implementation.
    std::unique_ptr<CComponent> Clone() const override;

    // Draws with the active effects of the object's own shader control (none without one).
    void UpdateRenderState(NObj& object, double delta_ms);
    // Draws with the given effects.
    void Draw(NObj& object, const std::vector<NShader*>& effects);
    // Needs a transform and an animation component in the object's record; draws nothing without a
    // current texture, and nothing without a current GL context.
    void DrawActual(NObj& object, const std::vector<NShader*>& effects);

    // Empty until the first draw.
    const std::shared_ptr<CSpriteBufferImpl>& GetImpl() const { return _impl; }

private:
    CSpriteBuffer(const CSpriteBuffer&) = default;

    std::shared_ptr<CSpriteBufferImpl> _impl;
};

}  // namespace zav
