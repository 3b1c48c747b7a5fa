#include "Code/80.Obj/Empty/NEmpty.h"

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

sEmpty::sEmpty()
{
    AddComponent<CPlayable>(PlayState::playing);
    AddComponent<CTweenCtrl>();
    AddComponent<CRenderable>();
    AddComponent<CColour>();
    AddComponent<CTransform>();
}

NEmpty::NEmpty(const std::wstring& name) : StateObj<sEmpty>(NType::empty, name) {}

std::shared_ptr<NEmpty> NEmpty::Create(const std::wstring& name)
{
    auto empty = std::make_shared<NEmpty>(name);
    // Trims the history to the current line.
    empty->GetState();
    return empty;
}

bool NEmpty::SaveObjToData(pugi::xml_node obj_node)
{
    const bool saved = NObj::SaveObjToData(obj_node);
    if (saved)
        GetState();
    return saved;
}

std::shared_ptr<NEmpty> NEmpty::CreateFromData(const pugi::xml_node& obj_node)
{
    return MadeFromData(obj_node, [](const std::wstring& name, const pugi::xml_node&) { return Create(name); });
}

}  // namespace zav
