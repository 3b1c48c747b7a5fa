// The tile character in saves: the generic object element, then its sheet, frame size, state,
// frame clock and state table.
#include "Code/80.Obj/Sprite/TileChar/NTileChar.h"

#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

bool NTileChar::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"_state_name", GetState()._state_name);
    NHelperXML::appendAttribute(properties, L"filepath",
                                _texture ? _texture->getName().GetFilepathFromTop() : std::wstring());
    frame_size_px.SaveToData(NHelperXML::appendChild(properties, L"frame_size_px"));
    NHelperXML::appendAttribute(properties, L"frame_time_passed_ms", frame_time_passed_ms);
    pugi::xml_node infos = NHelperXML::appendChild(properties, L"state_animation_infos");
    for (const auto& [name, info] : state_animation_infos) {
        pugi::xml_node node = NHelperXML::appendChild(infos, L"info");
        NHelperXML::appendAttribute(node, L"state_name", name);
        NHelperXML::appendAttribute(node, L"row_index", info.row_index);
        NHelperXML::appendAttribute(node, L"total_frames", info.total_frames);
        NHelperXML::appendAttribute(node, L"animation_time.type", info.animation_time.type);
        NHelperXML::appendAttribute(node, L"animation_time.value", info.animation_time.value);
    }
    return true;
}

std::shared_ptr<NTileChar> NTileChar::CreateFromData(const pugi::xml_node& obj_node)
{
    const std::shared_ptr<NTileChar> character =
        MadeFromData(obj_node, [](const std::wstring& name, const pugi::xml_node& properties) {
            const CoreMath::Vector2i frame_size(NHelperXML::childNamed(properties, L"frame_size_px"));
            return Create(name, NHelperXML::attributeText(properties, L"filepath"), frame_size, {0, 0}, 0);
        });
    if (!character)
        return nullptr;
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    sTileChar& state = character->GetState();
    state._state_name = NHelperXML::attributeText(properties, L"_state_name");
    character->frame_time_passed_ms = NHelperXML::attributeFloat(properties, L"frame_time_passed_ms");
    for (const pugi::xml_node& node : NHelperXML::childNamed(properties, L"state_animation_infos").children()) {
        StateAnimationInfo info;
        info.row_index = NHelperXML::attributeInt(node, L"row_index");
        info.total_frames = NHelperXML::attributeInt(node, L"total_frames");
        info.animation_time.type = NHelperXML::attributeInt(node, L"animation_time.type");
        info.animation_time.value = NHelperXML::attributeFloat(node, L"animation_time.value");
        character->state_animation_infos[NHelperXML::attributeText(node, L"state_name")] = info;
    }
    // Only a save can name a state the table lacks: the facing's idle state stands in.
    if (!character->state_animation_infos.contains(state._state_name)) {
        const std::wstring idle = IdleStateOf(state.GetComponent<CTileConfiguration>()._direction);
        ZAV_LOG_ERROR(L"tile character '{}': saved state '{}' is not in its table; showing '{}'",
                      character->getName(), state._state_name, idle);
        state._state_name = idle;
    }
    character->Update(0.0);
    return character;
}

}  // namespace zav
