/*
 * Gives draw tests a sprite whose record gets its components up front and whose setters each
 * change one part of it. The setters return the sprite itself, so a test can chain placing, sizing
 * and tinting in one statement. Drawing then hands the whole object to the sprite buffer, after
 * the optional log and callback.
 */
#include "Support/TestSprite.h"

#include <cstdint>
#include <vector>

#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Platform/Image/Image2D.h"

namespace zav::Testing {

sTestSprite::sTestSprite()
{
    AddComponent<CTransform>();
    AddComponent<CRenderable>();
    AddComponent<CColour>();
    AddComponent<CMask>();
    AddComponent<CSpriteAnimationCtrl>();
    AddComponent<CShaderCtrl>();
}

TestSprite::TestSprite(const std::wstring& name, NType type) : StateObj<sTestSprite>(type, name) {}

TestSprite::~TestSprite() = default;

void TestSprite::Draw(double ms)
{
    // The name is logged before the callback runs, so draws started from inside onDraw appear
    // after this one in the log.
    if (drawLog)
        drawLog->push_back(getName());
    // Changes the callback makes to this sprite are in place before the buffer is updated from it
    // below.
    if (onDraw)
        onDraw(*this);
    _buffer.UpdateRenderState(*this, ms);
}

TestSprite& TestSprite::Place(float x, float y, float layer)
{
    GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetXYR(x, y, layer);
    return *this;
}

TestSprite& TestSprite::Size(int w, int h)
{
    // The one-pixel opaque white texture is made on the first call and kept, so later resizes
    // reuse it.
    if (!_white) {
        _white = std::make_shared<Texture>();
        _white->loadFromData(Image::Image2D(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, {1, 1},
                                            std::vector<std::uint8_t>{255, 255, 255, 255}));
    }
    CSpriteAnimationCtrl& animation = GetState(NStateGetMethod::PUSH).GetComponent<CSpriteAnimationCtrl>();
    animation.ResetAnimationData(_white, {0, 0, 1, 1});
    // The source rectangle stays 1 x 1 and the override sets the drawn size: Size(40, 20)
    // stretches the single white pixel over 40 x 20. The transform's bounds get the same numbers
    // below, so layout and picture agree.
    animation.GetData().texture_render_size_override = CoreMath::Vector2i(w, h);
    GetState().GetComponent<CTransform>().SetBounds(static_cast<float>(w), static_cast<float>(h), 0.0f);
    return *this;
}

TestSprite& TestSprite::Tint(const CoreMath::Colour& colour)
{
    GetState(NStateGetMethod::PUSH).GetComponent<CColour>().SetRaw(colour);
    return *this;
}

TestSprite& TestSprite::Camera(CameraRelationship relationship)
{
    GetState(NStateGetMethod::PUSH).GetComponent<CRenderable>()._camera_relationship = relationship;
    return *this;
}

TestSprite& TestSprite::RenderAs(RenderType type)
{
    GetState(NStateGetMethod::PUSH).GetComponent<CRenderable>()._render_type_raw = type;
    return *this;
}

TestSprite& TestSprite::Attach(const std::shared_ptr<NObj>& child)
{
    GetState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(child);
    return *this;
}

}  // namespace zav::Testing
