/*
 * Writes the image component as one save element and rebuilds it from such an element. Frames are
 * not written: the name is, and loading by that name builds them again. Reading therefore has a
 * fixed order: load by name, lay the saved flags over what the load set, start the transition or
 * show the saved frame, and put the elapsed time in last.
 */
#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

// While a transition runs, anim_name is still the old image and the destination stands in the
// child element, so both ends of the blend can be found again.
void CSpriteAnimationCtrl::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CSpriteAnimationCtrl");
    NHelperXML::appendAttribute(node, L"anim_name", _data.anim_name);
    NHelperXML::appendAttribute(node, L"frame_idx", _data.frame_idx);
    NHelperXML::appendAttribute(node, L"frame_passed_ms", _data.frame_passed_ms);
    NHelperXML::appendAttribute(node, L"frame_duration_ms", _data.frame_duration_ms);
    NHelperXML::appendAttribute(node, L"frames_total_duration_ms_override", _data.frames_total_duration_ms_override);
    NHelperXML::appendAttribute(node, L"invertedVer", _data.invertedVer);
    NHelperXML::appendAttribute(node, L"invertedHor", _data.invertedHor);
    NHelperXML::appendAttribute(node, L"transition_type", _data.transition_type);
    NHelperXML::appendAttribute(node, L"play_animation", _data.play_animation);
    NHelperXML::appendAttribute(node, L"pause_animation_at_idx", _data.pause_animation_at_idx);
    // Written only when set; a missing element reads back as no override.
    if (_data.texture_render_size_override)
        _data.texture_render_size_override->SaveToData(NHelperXML::appendChild(node, L"texture_render_size_override"));
    const ImageTransitionInfo& info = _image_transition_info;
    pugi::xml_node transition = NHelperXML::appendChild(node, L"ImageTransitionInfo");
    NHelperXML::appendAttribute(transition, L"_is_image_transition", info._is_image_transition);
    NHelperXML::appendAttribute(transition, L"dest_texture_name_in_images", info.dest_texture_name_in_images);
    NHelperXML::appendAttribute(transition, L"alpha_texture_name_in_images", info.alpha_texture_name_in_images);
    NHelperXML::appendAttribute(transition, L"sync_cmd", info.sync_cmd);
    NHelperXML::appendAttribute(transition, L"src_script_idx", info.src_script_idx);
    if (info._is_image_transition)
        NHelperXML::appendAttribute(transition, L"frames_total_duration_ms_override_before",
                                    info.frames_total_duration_ms_override_before);
}

std::unique_ptr<CSpriteAnimationCtrl> CSpriteAnimationCtrl::CreateFromData(const pugi::xml_node& component_node)
{
    if (!CComponentReaderRegistry::IsElement(component_node, L"CSpriteAnimationCtrl"))
        return nullptr;
    auto component = std::make_unique<CSpriteAnimationCtrl>();
    const std::wstring name = NHelperXML::attributeText(component_node, L"anim_name");
    // A missing or refused image has been named by the load; the object's reader leaves it out.
    if (!name.empty() && !component->loadTextureFromFile(name))
        return nullptr;
    // These come after the load because an animation's builder sets transition_type itself.
    SpriteAnimationData& data = component->_data;
    if (const pugi::xml_node size = NHelperXML::childNamed(component_node, L"texture_render_size_override"))
        data.texture_render_size_override = CoreMath::Vector2i(size);
    data.invertedVer = NHelperXML::attributeBool(component_node, L"invertedVer");
    data.invertedHor = NHelperXML::attributeBool(component_node, L"invertedHor");
    data.transition_type = NHelperXML::attributeInt(component_node, L"transition_type");
    data.play_animation = NHelperXML::attributeBool(component_node, L"play_animation");
    data.pause_animation_at_idx = NHelperXML::attributeInt(component_node, L"pause_animation_at_idx");

    const pugi::xml_node transition = NHelperXML::childNamed(component_node, L"ImageTransitionInfo");
    if (!transition) {
        ReportCheck("ImageTransitionInfo_node", __FILE__, __LINE__, __func__);
        return nullptr;
    }
    if (NHelperXML::attributeBool(transition, L"_is_image_transition")) {
        // Started without sync, since a synced start demands a current parser in TRY_WAIT_CMDFIN
        // and takes the index from it. The saved flag and script index are put in afterwards
        // instead.
        component->StartImageTransition(NHelperXML::attributeText(transition, L"dest_texture_name_in_images"),
                                        NHelperXML::attributeText(transition, L"alpha_texture_name_in_images"),
                                        NHelperXML::attributeInt(component_node, L"frame_duration_ms"), false);
        // The waiting script itself comes back with the parser's own save.
        component->_image_transition_info.sync_cmd = NHelperXML::attributeBool(transition, L"sync_cmd");
        component->_image_transition_info.src_script_idx = NHelperXML::attributeInt(transition, L"src_script_idx");
        // Saves from before the value was kept end the transition with none.
        if (const pugi::xml_attribute before = transition.attribute("frames_total_duration_ms_override_before"))
            component->_image_transition_info.frames_total_duration_ms_override_before = before.as_double();
    }
    // Tests the live flag, not the saved one, as the start above may have been refused or may have
    // loaded the destination directly. A frame index of -1 belongs to a still image and has no
    // frame to show.
    if (!component->_image_transition_info._is_image_transition) {
        const int frame = NHelperXML::attributeInt(component_node, L"frame_idx");
        if (frame >= 0)
            component->UpdateAnimationToIdx(frame);
    }
    // Set last, because starting a transition and showing a frame both begin at time 0. The
    // override follows for a similar reason: a transition start replaces it. In a save made during
    // a transition it normally holds the 0 set by that start, with the earlier value kept in the
    // transition element.
    data.frame_passed_ms = NHelperXML::attributeInt(component_node, L"frame_passed_ms");
    data.frames_total_duration_ms_override =
        NHelperXML::attributeDouble(component_node, L"frames_total_duration_ms_override");
    return component;
}

}  // namespace zav
