#include "Code/80.Obj/Sprite/TileObj/TileObjParts.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBuffer.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Tween/TweenCtrl.h"

namespace zav {

void TileObjParts::AddComponents(NState_Abstract& record)
{
    record.AddComponent<CTileConfiguration>();
    // Tile moves alone carry it from cell to cell.
    record.AddPictureComponents(2).SetExcludedTweenTypes({TweenType::MoveX, TweenType::MoveY, TweenType::MoveZ,
                                                         TweenType::LocalMoveX, TweenType::LocalMoveY,
                                                         TweenType::LocalMoveZ});
    record.AddComponent<CMask>();
    record.AddComponent<CShaderCtrl>();
}

double TileObjParts::DefaultWalkSpeedMs()
{
    return CoreHelper::SysVars_Exists() ? CoreHelper::SysVars().default_walk_speed_ms_per_unit.getCurVal() : 100.0;
}

void TileObjParts::Draw(NObj& obj, std::shared_ptr<CSpriteBuffer>& buffer, double ms)
{
    obj.GetAbstractState();
    if (!buffer)
        buffer = std::make_shared<CSpriteBuffer>();
    buffer->UpdateRenderState(obj, ms);
}

}  // namespace zav
