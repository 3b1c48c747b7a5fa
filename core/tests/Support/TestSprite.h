// A scene object for draw tests: a record with what an image-like object draws from (transform,
// renderable, colour, mask, animation, effects), placed and sized in a line each, drawn through the
// sprite buffer. It notes each draw in a log when given one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBuffer.h"
#include "Code/81.Components/Renderable.h"
#include "Code/90.Utility/Colour.h"

namespace zav {
class Texture;
}

namespace zav::Testing {

class sTestSprite : public NState_Abstract {
public:
    sTestSprite();
};

class TestSprite : public StateObj<sTestSprite> {
public:
    explicit TestSprite(const std::wstring& name, NType type = NType::cg);
    ~TestSprite() override;

    void Draw(double ms) override;
    // Not while onDraw may change the scene in the middle of the frame.
    bool DrawsOneSpriteQuad() const override { return !onDraw; }

    // Top-left corner in pixels and layer.
    TestSprite& Place(float x, float y, float layer);
    // Shows a white picture of the size, in pixels: the colour alone decides what is drawn.
    TestSprite& Size(int w, int h);
    TestSprite& Tint(const CoreMath::Colour& colour);
    TestSprite& Camera(CameraRelationship relationship);
    TestSprite& RenderAs(RenderType type);
    // Hangs the child below this object.
    TestSprite& Attach(const std::shared_ptr<NObj>& child);

    CSpriteBuffer& Buffer() { return _buffer; }

    // Where each draw notes the object's name; none while empty.
    std::vector<std::wstring>* drawLog = nullptr;
    // Runs at the start of each draw.
    std::function<void(TestSprite&)> onDraw;

private:
    CSpriteBuffer _buffer;
    std::shared_ptr<Texture> _white;
};

}  // namespace zav::Testing
