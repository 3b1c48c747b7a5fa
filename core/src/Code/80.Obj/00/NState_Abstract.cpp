/*
 * Gives a state record its starting components: the constructor adds the node and location, and
 * the two helpers append a picture's or a tile map's set behind whatever the record already holds.
 */
#include "Code/80.Obj/00/NState_Abstract.h"

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"

namespace zav {

NState_Abstract::NState_Abstract()
{
    AddComponent<CNode>();
    AddComponent<CLocation>();
}

CTweenCtrl& NState_Abstract::AddPictureComponents(std::size_t ownAfter)
{
    // The 6 must match the number of components added below; a record holding only node and
    // location, with ownAfter 1, reserves 2 + 6 + 1 = 9.
    ReserveComponents(GetComponentList().size() + 6 + ownAfter);
    AddComponent<CRenderable>();
    AddComponent<CSpriteAnimationCtrl>();
    AddComponent<CTransform>();
    AddComponent<CColour>();
    AddComponent<CPlayable>(PlayState::playing);
    return AddComponent<CTweenCtrl>();
}

void NState_Abstract::AddTileMapComponents()
{
    AddComponent<CPlayable>(PlayState::playing);
    AddComponent<CTweenCtrl>();
    AddComponent<CRenderable>();
    AddComponent<CColour>();
    AddComponent<CTransform>();
    AddComponent<CShaderCtrl>();
}

}  // namespace zav
