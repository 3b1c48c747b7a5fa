// The face's save node: the object part and its "properties".
#include "Code/80.Obj/Text/Face/NFace.h"

#include <algorithm>
#include <string>

#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

std::wstring FaceFontPath(const std::shared_ptr<Font>& font)
{
    if (!font || !font->GetStream())
        return {};
    return font->GetStream()->GetFilepath().GetFilepathFromTop();
}

}  // namespace

bool NFace::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    const CFaceBuffer& face = _face_buffer;
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    const wchar_t character = face.getCharacter();
    NHelperXML::appendAttribute(properties, L"char", character ? std::wstring(1, character) : std::wstring());
    NHelperXML::appendAttribute(properties, L"font_filepath", FaceFontPath(face.getFont()));
    const CoreMath::Vector2f base = face.getBasePos();
    base.SaveToData(NHelperXML::appendChild(properties, L"basepos"));
    NHelperXML::appendAttribute(properties, L"_auto_indent_offset", static_cast<int>(face.getAutoIndentOffset()));
    NHelperXML::appendAttribute(properties, L"fontSize", static_cast<unsigned>(face.getCharacterSize()));
    NHelperXML::appendAttribute(properties, L"textStyle", static_cast<int>(face.getStyle()));
    face.getFillColor().SaveToData(NHelperXML::appendChild(properties, L"getFillColor"));
    NHelperXML::appendAttribute(properties, L"outline:thickness", face.getOutlineThickness());
    face.getOutlineColor().SaveToData(NHelperXML::appendChild(properties, L"getOutlineColor"));
    // A drop shadow would otherwise come back under its glyph.
    face.getOutlineOffset().SaveToData(NHelperXML::appendChild(properties, L"getOutlineOffset"));
    if (_read_transition) {
        NHelperXML::appendAttribute(properties, L"_read_transition.dest_alpha",
                                    static_cast<int>(_read_transition->dest_alpha));
        NHelperXML::appendAttribute(properties, L"_read_transition.transition_ms", _read_transition->transition_ms);
        NHelperXML::appendAttribute(properties, L"_read_transition.time_passed_ms",
                                    _read_transition->time_passed_ms);
    }
    NHelperXML::appendAttribute(properties, L"_started_read_transition", _started_read_transition);
    return true;
}

std::shared_ptr<NFace> NFace::CreateFromData(const pugi::xml_node& obj_node)
{
    const std::shared_ptr<NFace> face =
        MadeFromData(obj_node, [](const std::wstring&, const pugi::xml_node&) { return std::make_shared<NFace>(); });
    if (!face)
        return nullptr;
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    const NFilepath font_path(NHelperXML::attributeText(properties, L"font_filepath"));
    std::shared_ptr<Font> font;
    if (CFontMgr::Exists())
        font = CFontMgr::GetInstance().GetResource(font_path, StreamLifetime::temporary);
    if (!font) {
        CHECK_FAILED("pFont");
        return nullptr;
    }

    CFaceBuffer& buffer = face->_face_buffer;
    buffer.setFont(font);
    const std::wstring character = NHelperXML::attributeText(properties, L"char");
    buffer.setCharacter(character.empty() ? L'\0' : character[0]);
    // A saved 0 (a face that never had a size) keeps the default.
    if (const unsigned size = NHelperXML::attributeUint(properties, L"fontSize"); size != 0)
        buffer.setCharacterSize(static_cast<int32_t>(std::min<unsigned>(size, 0x7fffffff)));
    buffer.setTextStyle(NHelperXML::attributeInt(properties, L"textStyle"));
    CoreMath::Vector2f base;
    base.LoadFromData(NHelperXML::childNamed(properties, L"basepos"));
    buffer.setBasePos(base.x(), base.y());
    buffer.setAutoIndentOffset(NHelperXML::attributeInt(properties, L"_auto_indent_offset"));
    buffer.setFillColor(FaceColour::CreateFromData(NHelperXML::childNamed(properties, L"getFillColor")));
    buffer.setOutlineThickness(NHelperXML::attributeFloat(properties, L"outline:thickness"));
    buffer.setOutlineColor(FaceColour::CreateFromData(NHelperXML::childNamed(properties, L"getOutlineColor")));
    // Older saves have no offset: they load (0, 0).
    if (const pugi::xml_node offset_node = NHelperXML::childNamed(properties, L"getOutlineOffset"); !offset_node.empty()) {
        CoreMath::Vector2i offset;
        offset.LoadFromData(offset_node);
        buffer.setOutlineOffset(offset.x(), offset.y());
    }
    if (!NHelperXML::attributeText(properties, L"_read_transition.dest_alpha").empty()) {
        // Read back at the precision they were written with.
        face->_read_transition =
            ReadTransition{NHelperXML::attributeInt(properties, L"_read_transition.dest_alpha"),
                           NHelperXML::attributeDouble(properties, L"_read_transition.transition_ms"),
                           NHelperXML::attributeDouble(properties, L"_read_transition.time_passed_ms")};
    }
    face->_started_read_transition = NHelperXML::attributeBool(properties, L"_started_read_transition");
    return face;
}

}  // namespace zav
