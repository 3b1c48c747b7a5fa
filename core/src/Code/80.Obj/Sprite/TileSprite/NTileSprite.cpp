#include "Code/80.Obj/Sprite/TileSprite/NTileSprite.h"

#include "Code/80.Obj/Sprite/TileObj/TileObjParts.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

sTileSprite::sTileSprite() { TileObjParts::AddComponents(*this); }

NTileSprite::NTileSprite(const std::wstring& name) : StateObj<sTileSprite>(NType::tilemap_cg, name) {}

NTileSprite::~NTileSprite() = default;

std::shared_ptr<NTileSprite> NTileSprite::Create(const std::wstring& name, const std::wstring& filepath,
                                                 const CoreMath::Vector2i& offset_from_tile_center)
{
    auto sprite = std::make_shared<NTileSprite>(name);
    sTileSprite& state = sprite->GetState();
    CSpriteAnimationCtrl& animation = state.GetComponent<CSpriteAnimationCtrl>();
    if (!animation.loadTextureFromFile(filepath))
        return nullptr;
    state.GetComponent<CTileConfiguration>()._offset_from_tile_center = offset_from_tile_center;
    const TextureInfo info = animation.GetCurrentTextureInfo();
    state.GetComponent<CTransform>().SetBoundsCentered(info.render_size);
    if (!CPathfinderMgr::Exists() || !CPathfinderMgr::GetInstance().HasWalkAreaObj()) {
        CHECK_FAILED("CPathfinderMgr::GetInstance().HasWalkAreaObj()");
        return nullptr;
    }
    const CoreMath::Vector2i cell = CPathfinderMgr::GetInstance().GetCellSize();
    if (cell.x() != cell.y())
        ZAV_LOG_WARNING(L"tilelayer tile width != height. walk speeds may differ");
    animation.GetData().frames_total_duration_ms_override = TileObjParts::DefaultWalkSpeedMs();
    sprite->Update(0.0);
    return sprite;
}

void NTileSprite::Draw(double ms) { TileObjParts::Draw(*this, _sprite_buffer, ms); }

}  // namespace zav
