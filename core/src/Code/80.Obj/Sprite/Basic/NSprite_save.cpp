// The sprite in saves: the generic object element is enough to write it; NSprite::CreateFromData.
#include "Code/80.Obj/Sprite/Basic/NSprite.h"

#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

std::shared_ptr<NSprite> NSprite::CreateFromData(const pugi::xml_node& obj_node)
{
    const auto type = static_cast<NType>(NHelperXML::attributeInt(obj_node, L"nType"));
    const std::shared_ptr<NSprite> sprite =
        MadeFromData(obj_node, [type](const std::wstring& name, const pugi::xml_node&) {
            return std::make_shared<NSprite>(type, name);
        });
    if (!sprite)
        return nullptr;
    // The animation component reloads its image by name. One that cannot leaves the record's empty
    // component in place, which the object load takes as valid: a sprite without its image is not
    // restored either.
    const std::wstring saved_image = NHelperXML::attributeText(
        NHelperXML::childNamed(NHelperXML::childNamed(obj_node, L"components"), L"CSpriteAnimationCtrl"), L"anim_name");
    if (sprite->GetState().GetComponent<CSpriteAnimationCtrl>().getAnimationName() != saved_image)
        return nullptr;
    if (type == NType::bg)
        sprite->ApplyBackgroundSize();
    return sprite;
}

}  // namespace zav
