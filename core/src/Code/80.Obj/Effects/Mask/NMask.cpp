#include "Code/80.Obj/Effects/Mask/NMask.h"

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBuffer.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"

namespace zav {

sMask::sMask()
{
    AddPictureComponents(1);
    AddComponent<CMask>();
}

NMask::NMask(const std::wstring& name)
    : StateObj<sMask>(NType::mask, name), _sprite_buffer(std::make_shared<CSpriteBuffer>())
{
}

NMask::~NMask() = default;

std::shared_ptr<NMask> NMask::Create(const std::wstring& name, const std::wstring& mask, const std::wstring& overlay)
{
    auto obj = std::make_shared<NMask>(name);
    sMask& record = obj->GetState();
    CSpriteAnimationCtrl& animation = record.GetComponent<CSpriteAnimationCtrl>();
    if (!overlay.empty()) {
        // Loaded through the record first, so the mask's load below checks the two sizes agree.
        if (!animation.loadTextureFromFile(overlay)) {
            ZAV_LOG_ERROR(L"could not load from: '{}'", overlay);
            return nullptr;
        }
        obj->mask_overlay_filepath_or_anim_name = animation.getAnimationName();
        // A copy of its own, tied to no record.
        CSpriteAnimationCtrl copy(animation);
        obj->_overlay.SwapContent(copy);
    }
    if (!animation.loadTextureFromFile(mask)) {
        ZAV_LOG_ERROR(L"could not load from: '{}'", mask);
        return nullptr;
    }
    obj->mask_filepath_or_anim_name = animation.getAnimationName();
    record.GetComponent<CRenderable>()._camera_relationship = CameraRelationship::view_2d;
    const TextureInfo info = animation.GetCurrentTextureInfo();
    record.GetComponent<CTransform>().SetBoundsCentered(info.render_size);
    return obj;
}

void NMask::Update(double ms)
{
    StateObj<sMask>::Update(ms);
    if (!mask_overlay_filepath_or_anim_name.empty())
        _overlay.Update(ms);
}

void NMask::Draw(double ms)
{
    if (mask_overlay_filepath_or_anim_name.empty())
        return;
    CSpriteAnimationCtrl& animation = GetState().GetComponent<CSpriteAnimationCtrl>();
    animation.SwapContent(_overlay);
    _sprite_buffer->UpdateRenderState(*this, ms);
    animation.SwapContent(_overlay);
}

}  // namespace zav
