#include "Code/80.Obj/Effects/FlowCG/NFlowCG.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBuffer.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/FlowCG/Shader_FlowCGImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/89.Misc/Helper.h"
#include "Platform/Gfx/Context.h"

namespace zav {

namespace {

// The size in pixels of the current frame's whole texture; zero without one.
std::optional<TextureInfo> FlowTextureInfo(const sFlowCG& record)
{
    const CSpriteAnimationCtrl* animation = record.TryGetComponent<CSpriteAnimationCtrl>();
    return animation ? animation->GetCurrentTextureInfo_Optional() : std::nullopt;
}

CoreMath::Vector2i FlowTextureSize(const std::optional<TextureInfo>& info)
{
    return info && info->texture ? info->texture->getSize() : CoreMath::Vector2i();
}

}  // namespace

sFlowCG::sFlowCG()
{
    AddPictureComponents(1);
    AddComponent<CMask>();
}

NFlowCG::NFlowCG(const std::wstring& name) : StateObj<sFlowCG>(NType::flow_cg, name) {}

NFlowCG::~NFlowCG() = default;

std::shared_ptr<NFlowCG> NFlowCG::Create(const std::wstring& name, const std::wstring& image)
{
    auto obj = std::make_shared<NFlowCG>(name);
    sFlowCG& record = obj->GetState();
    CSpriteAnimationCtrl& animation = record.GetComponent<CSpriteAnimationCtrl>();
    if (!animation.loadTextureFromFile(NHelper::RemoveQuotes(image)))
        return nullptr;
    const TextureInfo info = animation.GetCurrentTextureInfo();
    record.GetComponent<CTransform>().SetBoundsCentered(info.render_size);
    obj->Update(0.0);
    return obj;
}

void NFlowCG::Update(double ms)
{
    StateObj<sFlowCG>::Update(ms);
    sFlowCG& record = GetState();
    if (record.GetComponent<CPlayable>().GetPlayState() == PlayState::paused)
        return;
    const CoreMath::Vector2i size = FlowTextureSize(FlowTextureInfo(record));
    const bool vertical = record.direction == 1;
    float& offset = vertical ? record.offset_px.y() : record.offset_px.x();
    const double axis = vertical ? size.y() : size.x();
    double moved = static_cast<double>(offset) + ms / 1000.0 * static_cast<double>(record.move_units_per_second);
    // An image of no size has nothing to wrap at.
    if (axis > 0.0 && std::fabs(moved) >= axis)
        moved = std::fmod(moved, axis);
    offset = static_cast<float>(moved);
}

void NFlowCG::Draw(double /*ms*/)
{
    if (!Gfx::Context::hasCurrent())
        return;
    if (!_sprite_buffer) {
        _sprite_buffer = std::make_shared<CSpriteBuffer>();
        _program = std::make_shared<NShader_FlowCGImpl>();
        _effect = NShader::Create(L"NShader_FlowCGImpl", _program);
    }
    sFlowCG& record = GetState();
    // Fetched once: its size places the picture, its render size the mask.
    const std::optional<TextureInfo> info = FlowTextureInfo(record);
    const CoreMath::Vector2i size = FlowTextureSize(info);
    if (size.x() <= 0 || size.y() <= 0)
        return;
    const float w = static_cast<float>(size.x());
    const float h = static_cast<float>(size.y());
    const float ox = record.offset_px.x();
    const float oy = record.offset_px.y();
    _program->setUvOffset({ox > 0.0f ? (w - ox) / w : -ox / w, oy < 0.0f ? (h + oy) / h : oy / h});

    if (!_program->set_mask_variables(*this, info->render_size.x(), info->render_size.y(),
                                      record.GetComponent<CMask>()))
        return;
    _sprite_buffer->Draw(*this, {_effect.get()});
}

}  // namespace zav
