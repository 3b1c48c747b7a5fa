#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"

#include "Code/81.Components/ComponentContainer.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool CSpriteAnimationCtrl::loadTextureFromFile(const std::wstring& name)
{
    std::shared_ptr<Texture> texture;
    if (CTextureMgr::Exists())
        texture = CTextureMgr::GetInstance().GetResource(EvalZavPath(L"Images/", NHelper::RemoveQuotes(name)),
                                                         StreamLifetime::temporary);
    if (!texture) {
        ZAV_LOG_ERROR(L"texture does not exist:{}", name);
        return false;
    }
    _texture = std::move(texture);
    texture_uv_rect = {0, 0, 1, 1};
    return true;
}

std::optional<TextureInfo> CSpriteAnimationCtrl::GetCurrentTextureInfo_Optional() const
{
    if (!_texture)
        return std::nullopt;
    CoreMath::Vector2i size;
    if (texture_render_size_override) {
        size = *texture_render_size_override;
    } else {
        const CoreMath::Vector2i pixels = _texture->getSize();
        size = {static_cast<int>(pixels.x() * texture_uv_rect.width()),
                static_cast<int>(pixels.y() * texture_uv_rect.height())};
    }
    return TextureInfo{_texture, texture_uv_rect, size};
}

TextureInfo CSpriteAnimationCtrl::GetCurrentTextureInfo() const
{
    auto val = GetCurrentTextureInfo_Optional();
    CHECK(val.has_value());
    return val.value_or(TextureInfo{});
}

std::optional<TextureInfo> CSpriteAnimationCtrl::GetNextTransitionTextureInfo_Optional() const
{
    return GetCurrentTextureInfo_Optional();
}

TextureInfo CSpriteAnimationCtrl::GetNextTransitionTextureInfo() const
{
    auto val = GetNextTransitionTextureInfo_Optional();
    CHECK(val.has_value());
    return val.value_or(TextureInfo{});
}

bool CSpriteAnimationCtrl::ResetAnimationData(std::shared_ptr<Texture> texture, const CoreMath::Rect<float>& uv)
{
    _data.anim_vec.clear();
    _texture = std::move(texture);
    texture_uv_rect = uv;
    CoreMath::Vector3f bounds;
    if (_texture) {
        const CoreMath::Vector2i pixels = _texture->getSize();
        bounds = {pixels.x() * uv.width(), pixels.y() * uv.height(), 0.0f};
    }
    if (CTransform* transform = _container ? _container->TryGetComponent<CTransform>() : nullptr)
        transform->SetBounds(bounds.x(), bounds.y(), bounds.z());
    return true;
}

}  // namespace zav
