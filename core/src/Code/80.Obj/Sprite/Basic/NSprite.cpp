#include "Code/80.Obj/Sprite/Basic/NSprite.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBuffer.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

sSprite::sSprite()
{
    AddPictureComponents(2);
    AddComponent<CMask>();
    AddComponent<CShaderCtrl>();
}

NSprite::NSprite(NType type, const std::wstring& name) : StateObj<sSprite>(type, name) {}

NSprite::~NSprite() = default;

std::shared_ptr<NSprite> NSprite::Create(NType type, const std::wstring& name, const std::wstring& image)
{
    auto sprite = std::make_shared<NSprite>(type, name);
    sSprite& record = sprite->GetState();
    CSpriteAnimationCtrl& animation = record.GetComponent<CSpriteAnimationCtrl>();
    // Never in the scene yet: dropping it leaves nothing behind.
    if (!animation.loadTextureFromFile(NHelper::RemoveQuotes(image)))
        return nullptr;
    if (type == NType::bg)
        sprite->ApplyBackgroundSize();

    // One frame's size, so that a sheet gives one frame and rotation and scale go about the centre.
    const TextureInfo info = animation.GetCurrentTextureInfo();
    record.GetComponent<CTransform>().SetBoundsCentered(info.render_size);
    // Transform matrix and animation state ready before the first frame.
    sprite->Update(0.0);
    return sprite;
}

void NSprite::ApplyBackgroundSize()
{
    CSpriteAnimationCtrl& animation = GetState().GetComponent<CSpriteAnimationCtrl>();
    const CoreMath::Vector2i viewport = CoreHelper::CoreVars().viewport_size;
    const std::optional<TextureInfo> info = animation.GetCurrentTextureInfo_Optional();
    if (!info || info->render_size.x() != viewport.x() || info->render_size.y() != viewport.y())
        animation.GetData().texture_render_size_override = viewport;
}

void NSprite::Draw(double ms)
{
    GetState();
    if (!_sprite_buffer)
        _sprite_buffer = std::make_shared<CSpriteBuffer>();
    _sprite_buffer->UpdateRenderState(*this, ms);
}

}  // namespace zav
