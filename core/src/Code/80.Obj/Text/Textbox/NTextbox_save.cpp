// The text box in saves: NTextbox::SaveObjToData and NTextbox::CreateFromData.
#include "Code/80.Obj/Text/Textbox/NTextbox.h"

#include <algorithm>

#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// The set has no fixed order, so the same characters may be written in a different order from one
// save to the next. Loading puts them back one by one into a set, so the order carries no meaning.
std::wstring SaveCharSet(const std::unordered_set<wchar_t>& chars) { return std::wstring(chars.begin(), chars.end()); }

// Faces and ruby boxes never stand in the scene tree, so they are not running and the tree's
// writer would leave them out: they are written as object nodes of their own.
bool SaveNestedObj(NObj& obj, pugi::xml_node parent)
{
    // The node is appended before the object is asked to save, so a refusal leaves an incomplete
    // "obj" in the record. The false returned below is what tells the caller.
    pugi::xml_node obj_node = NHelperXML::appendChild(parent, L"obj");
    if (!obj.SaveObjToData(obj_node))
        return false;
    NHelperXML::appendChild(obj_node, L"children");
    return true;
}

// A missing attribute keeps the record's value: older or hand-made saves keep working defaults.
bool SaveHasAttr(const pugi::xml_node& node, const wchar_t* name)
{
    // An attribute that is present but empty counts as missing here, so the readers below keep the
    // default for both.
    return !NHelperXML::attributeText(node, name).empty();
}

void SaveReadInt(const pugi::xml_node& node, const wchar_t* name, int32_t& value)
{
    // The value is updated in place: the caller passes a variable that already holds the default,
    // and it is overwritten just when the record carries the attribute.
    if (SaveHasAttr(node, name))
        value = NHelperXML::attributeInt(node, name);
}

void SaveReadBool(const pugi::xml_node& node, const wchar_t* name, bool& value)
{
    if (SaveHasAttr(node, name))
        value = NHelperXML::attributeBool(node, name);
}

void SaveReadFaceColour(const pugi::xml_node& node, const wchar_t* name, FaceColour& value)
{
    // Colours are child elements, not attributes, so one name can serve twice: "textShadow" is the
    // attribute for the shadow mode and also the element for the outline colour.
    if (const pugi::xml_node child = NHelperXML::childNamed(node, name); !child.empty())
        value = FaceColour::CreateFromData(child);
}

void SaveReadCharSet(const pugi::xml_node& node, const wchar_t* name, std::unordered_set<wchar_t>& chars)
{
    // The characters are added to those the set already holds, and a repeated one changes nothing.
    // Empty text runs the loop zero times and leaves the set as it is.
    for (const wchar_t ch : NHelperXML::attributeText(node, name))
        chars.insert(ch);
}

}  // namespace

// Writes the base object's part first, then one "properties" element with the format settings, the
// current face style, the wait icons, the laid-out lines and the ruby boxes. Names and value forms
// must stay in step with CreateFromData, which looks them up by the same strings. False means that
// the base part or a nested object could not be saved.
bool NTextbox::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    sTextbox& state = GetState();
    const TextboxFormatSettings& s = state.formatSettings;
    const CFaceBuffer& face = state.getCurFaceInfo();
    pugi::xml_node p = NHelperXML::appendChild(obj_node, L"properties");

    NHelperXML::appendAttribute(p, L"width", s.width);
    NHelperXML::appendAttribute(p, L"height", s.height);
    NHelperXML::appendAttribute(p, L"fontName", state.GetFontPath().GetFilepathFromTop());
    NHelperXML::appendAttribute(p, L"fontSize", static_cast<unsigned>(face.getCharacterSize()));
    NHelperXML::appendAttribute(p, L"textStyle", static_cast<int>(face.getStyle()));
    face.getFillColor().SaveToData(NHelperXML::appendChild(p, L"fill_colour"));
    NHelperXML::appendAttribute(p, L"textShadow", s.textShadow);
    // The thickness is a float in the face and a whole number in the record, so a fraction is cut
    // off: 2.5 is saved as 2. The loader reads an integer to match.
    NHelperXML::appendAttribute(p, L"textShadow:thickness", static_cast<int>(face.getOutlineThickness()));
    face.getOutlineColor().SaveToData(NHelperXML::appendChild(p, L"textShadow"));
    face.getOutlineOffset().SaveToData(NHelperXML::appendChild(p, L"textShadow_offset"));
    // Written just when the box has a speed of its own. Without the attribute the loaded box stays
    // unset, and GetTextSpeed goes on following the player's speed variables.
    if (s.textSpeed)
        NHelperXML::appendAttribute(p, L"textSpeed", *s.textSpeed);
    NHelperXML::appendAttribute(p, L"textAlignment", s.textAlignment);
    NHelperXML::appendAttribute(p, L"text_draw_method", s.text_draw_method);
    if (s.draw_single_texture_clear_colour)
        s.draw_single_texture_clear_colour->SaveToData(NHelperXML::appendChild(p, L"draw_single_texture_clear_colour"));
    NHelperXML::appendAttribute(p, L"textFlowStrength", s.textFlowStrength);
    NHelperXML::appendAttribute(p, L"repeat_display", s.repeat_display);
    NHelperXML::appendAttribute(p, L"text_speed_follow_auto", s.text_speed_follow_auto);
    NHelperXML::appendAttribute(p, L"ignoreOverflow", s.ignoreOverflow);
    NHelperXML::appendAttribute(p, L"wordWrap", s.wordWrap);
    NHelperXML::appendAttribute(p, L"textVertical", s.textVertical);
    // A box without a font has no line size to freeze yet: the size it would get is saved.
    const int32_t lineSize = (s.textLineSize || face.getFont())
                                 ? state.getTextLineSize()
                                 : static_cast<int32_t>(static_cast<double>(face.getCharacterSize()) * 1.5);
    // Saving can change the live record: getTextLineSize stores the size it derives, so from then
    // on it no longer follows the character size. With a character size of 25 and no line size
    // set, 25 * 1.5 = 37.5 is cut to 37. The attribute is written in both cases, so a loaded box
    // starts with a fixed line size.
    NHelperXML::appendAttribute(p, L"textLineSize", lineSize);
    NHelperXML::appendAttribute(p, L"auto_indent_chars", SaveCharSet(s.auto_indent_chars));
    NHelperXML::appendAttribute(p, L"auto_indent_offset", s.auto_indent_offset);
    NHelperXML::appendAttribute(p, L"auto_indent_offset_extra", s.auto_indent_offset_extra);
    NHelperXML::appendAttribute(p, L"disallow_start_chars", SaveCharSet(s.disallow_start_chars));
    NHelperXML::appendAttribute(p, L"disallow_end_chars", SaveCharSet(s.disallow_end_chars));
    s.extra_spacing.SaveToData(NHelperXML::appendChild(p, L"extra_spacing"));
    NHelperXML::appendAttribute(p, L"read_transition_dest_alpha", s.read_transition_dest_alpha);
    NHelperXML::appendAttribute(p, L"read_transition_ms", s.read_transition_ms);
    pugi::xml_node tables = NHelperXML::appendChild(p, L"table_text_infos");
    for (const TableTextInfo& info : s.table_text_infos) {
        pugi::xml_node entry = NHelperXML::appendChild(tables, L"TableTextInfo");
        NHelperXML::appendAttribute(entry, L"filepath_from_zav_top", info.filepath_from_zav_top);
        NHelperXML::appendAttribute(entry, L"row_number", info.row_number);
    }
    NHelperXML::appendAttribute(p, L"text_overflow_next", s.text_overflow_next);
    NHelperXML::appendAttribute(p, L"cur_text_is_from_skippable_line", s.cur_text_is_from_skippable_line);
    if (s.colour_skippable)
        s.colour_skippable->SaveToData(NHelperXML::appendChild(p, L"colour_skippable"));
    NHelperXML::appendAttribute(p, L"wait_called_for_text", s.wait_called_for_text);
    // The plain string has no automatic line breaks. CreateFromData does not read this attribute:
    // it rebuilds the string from the faces in the "text" element written further down.
    NHelperXML::appendAttribute(p, L"text", state.getString());

    pugi::xml_node icons = NHelperXML::appendChild(p, L"waitIcons");
    // Every slot gets an entry, even one without an icon, because the slot number itself is not
    // written. The loader counts the entries, so leaving out an empty slot would move the later
    // icons down by one.
    for (const IconInfo& icon : state.waitIcons) {
        pugi::xml_node entry = NHelperXML::appendChild(icons, L"iconInfo");
        NHelperXML::appendAttribute(entry, L"position_type", icon.position_type);
        std::wstring filename;
        // The image name is taken from the sprite's animation component. If there is no icon or no
        // such component, the name stays empty and SetWaitIcon refuses it on loading.
        if (icon.icon) {
            sSprite& iconState = icon.icon->GetState();
            if (iconState.HasComponent<CSpriteAnimationCtrl>())
                filename = iconState.GetComponent<CSpriteAnimationCtrl>().getAnimationName();
        }
        NHelperXML::appendAttribute(entry, L"filename", filename);
        icon.offset.SaveToData(NHelperXML::appendChild(entry, L"offset"));
    }

    // The backlog lays its view out again itself.
    if (getNType() == NType::sysBacklogTextbox)
        return true;
    // A face or ruby box that fails does not stop the loops. The rest is still written, and the
    // failure is reported once at the end.
    bool saved = true;
    pugi::xml_node lines = NHelperXML::appendChild(p, L"text");
    for (const sTextbox::Line& line : state.getNLines()) {
        // An empty line still gets its element, so the number of lines survives the round trip.
        // Null faces are left out.
        pugi::xml_node lineNode = NHelperXML::appendChild(lines, L"line");
        for (const std::shared_ptr<NFace>& glyph : line)
            if (glyph && !SaveNestedObj(*glyph, lineNode))
                saved = false;
    }
    pugi::xml_node rubies = NHelperXML::appendChild(p, L"ruby");
    // The map key is not written. The loader takes it from the x of the position, which must
    // therefore hold the index of the first character under the ruby.
    for (const auto& [start, info] : state.ruby) {
        pugi::xml_node entry = NHelperXML::appendChild(rubies, L"rubyText");
        NHelperXML::appendAttribute(entry, L"word", info.word);
        NHelperXML::appendAttribute(entry, L"ruby", info.ruby);
        info.position.SaveToData(NHelperXML::appendChild(entry, L"position"));
        // Both parts are written together or not at all; the loader tests the distance alone to
        // decide whether there is an offset.
        if (info.absolute_offset) {
            NHelperXML::appendAttribute(entry, L"absolute_offset.distance", info.absolute_offset->distance);
            NHelperXML::appendAttribute(entry, L"absolute_offset.start", info.absolute_offset->start);
        }
        NHelperXML::appendAttribute(entry, L"custom_font", info.custom_font);
        // A ruby box is a text box itself, so its node has the same layout as this one and is read
        // back by CreateFromData calling itself.
        if (info.ruby_textbox && !SaveNestedObj(*info.ruby_textbox, entry))
            saved = false;
    }
    return saved;
}

// Rebuilds a box from the record in an order that matters: font and settings first, then the
// icons, then the faces line by line, and last the alignment and the ruby boxes. Null is returned
// when the box cannot be made, a font that was found does not load, an icon entry has the wrong
// name, or a face or ruby box cannot be rebuilt. No half-loaded box is handed out.
std::shared_ptr<NTextbox> NTextbox::CreateFromData(const pugi::xml_node& obj_node)
{
    const std::shared_ptr<NTextbox> box =
        MadeFromData(obj_node, [](const std::wstring& name, const pugi::xml_node&) {
            return std::make_shared<NTextbox>(NType::undefined, name, -1, -1);
        });
    if (!box)
        return nullptr;

    sTextbox& state = box->GetState();
    // Both references point into the box's own record, so the reads below that take a field of it
    // change the box directly.
    TextboxFormatSettings& s = state.formatSettings;
    CFaceBuffer& face = state.getCurFaceInfo();
    const pugi::xml_node p = NHelperXML::childNamed(obj_node, L"properties");

    // Read into copies because SetSize takes both values at once; a missing attribute passes the
    // present value through.
    int32_t width = s.width;
    int32_t height = s.height;
    SaveReadInt(p, L"width", width);
    SaveReadInt(p, L"height", height);
    state.SetSize(width, height);
    // A box that never had a font saves no usable path; it loads without one, as it was.
    const std::wstring fontName = NHelperXML::attributeText(p, L"fontName");
    if (!NFilepath(fontName).IsUndefined()) {
        // A game update may rename its fonts: the box keeps its text and place in the game's first font.
        const NFilepath fontPath = EvalZavPath(L"Fonts/", NHelper::RemoveQuotes(fontName));
        // The font is looked for before it is loaded, so that a missing file can be told from a
        // broken one. Without a stream manager the font counts as missing, DefaultFontPath then
        // gives an empty path, and the box loads without a font.
        const bool present = CStreamLoadMgr::Exists() && CStreamLoadMgr::IsContainedPath(fontPath) &&
                             CStreamLoadMgr::GetInstance().get_stream_overwriteIfExists(
                                 fontPath, StreamLifetime::temporary, CStreamLoadMgr::GetPath::data_dir, false);
        // A font that exists but fails to load refuses the whole box; the fallback is for missing
        // fonts.
        if (present) {
            if (!state.loadFontFromFile(fontName))
                return nullptr;
        } else {
            const std::wstring fallback = sTextbox::DefaultFontPath();
            ZAV_LOG_WARNING(L"the saved text box '{}' names a font that is missing: '{}'; it loads with {}",
                            NHelperXML::attributeText(obj_node, L"name"), fontPath.GetFilepathFromTop(),
                            fallback.empty() ? std::wstring(L"no font") : L"'" + fallback + L"'");
            if (!fallback.empty() && !state.loadFontFromFile(fallback))
                return nullptr;
        }
    }
    // A box that never had a size saves 0 and keeps the default.
    if (const unsigned size = NHelperXML::attributeUint(p, L"fontSize"); size != 0)
        face.setCharacterSize(static_cast<int32_t>(std::min<unsigned>(size, 0x7fffffff)));
    if (SaveHasAttr(p, L"textStyle"))
        face.setTextStyle(NHelperXML::attributeInt(p, L"textStyle"));
    // Starts from the present colour, so a record without the element sets the same colour again.
    FaceColour fill = face.getFillColor();
    SaveReadFaceColour(p, L"fill_colour", fill);
    face.setFillColor(fill);

    // The shadow values are gathered in locals that start from the present state and are then
    // applied by one SetTextShadow call, which keeps the mode in the settings and the outline in
    // the face together.
    int32_t shadowMode = s.textShadow;
    SaveReadInt(p, L"textShadow", shadowMode);
    float thickness = face.getOutlineThickness();
    if (SaveHasAttr(p, L"textShadow:thickness"))
        thickness = static_cast<float>(NHelperXML::attributeInt(p, L"textShadow:thickness"));
    FaceColour shadowColour = face.getOutlineColor();
    SaveReadFaceColour(p, L"textShadow", shadowColour);
    CoreMath::Vector2i shadowOffset = face.getOutlineOffset();
    shadowOffset.LoadFromData(NHelperXML::childNamed(p, L"textShadow_offset"));
    state.SetTextShadow(shadowMode, thickness, shadowOffset.x(), shadowOffset.y(), shadowColour);

    if (SaveHasAttr(p, L"textSpeed"))
        s.textSpeed = NHelperXML::attributeInt(p, L"textSpeed");
    // Kept in a local instead of going straight into the settings: SetTextAlignment applies it
    // once the faces are in place.
    int32_t alignment = s.textAlignment;
    SaveReadInt(p, L"textAlignment", alignment);
    SaveReadInt(p, L"text_draw_method", s.text_draw_method);
    if (const pugi::xml_node clear = NHelperXML::childNamed(p, L"draw_single_texture_clear_colour"); !clear.empty()) {
        CoreMath::Colour colour;
        colour.LoadFromData(clear);
        s.draw_single_texture_clear_colour = colour;
    }
    SaveReadInt(p, L"textFlowStrength", s.textFlowStrength);
    SaveReadBool(p, L"repeat_display", s.repeat_display);
    SaveReadBool(p, L"text_speed_follow_auto", s.text_speed_follow_auto);
    SaveReadBool(p, L"ignoreOverflow", s.ignoreOverflow);
    SaveReadBool(p, L"wordWrap", s.wordWrap);
    // Must be read before the faces are appended, because AppendFace uses it to choose between the
    // vertical and the normal glyph bounds.
    SaveReadBool(p, L"textVertical", s.textVertical);
    if (SaveHasAttr(p, L"textLineSize"))
        s.textLineSize = NHelperXML::attributeInt(p, L"textLineSize");
    SaveReadCharSet(p, L"auto_indent_chars", s.auto_indent_chars);
    SaveReadInt(p, L"auto_indent_offset", s.auto_indent_offset);
    SaveReadInt(p, L"auto_indent_offset_extra", s.auto_indent_offset_extra);
    SaveReadCharSet(p, L"disallow_start_chars", s.disallow_start_chars);
    SaveReadCharSet(p, L"disallow_end_chars", s.disallow_end_chars);
    s.extra_spacing.LoadFromData(NHelperXML::childNamed(p, L"extra_spacing"));
    SaveReadInt(p, L"read_transition_dest_alpha", s.read_transition_dest_alpha);
    SaveReadInt(p, L"read_transition_ms", s.read_transition_ms);
    for (const pugi::xml_node& entry : NHelperXML::childNamed(p, L"table_text_infos").children()) {
        // The child list can also hold comments and stray text between the elements; these are
        // passed over here and in the loops below.
        if (entry.type() != pugi::node_element)
            continue;
        s.table_text_infos.push_back(TableTextInfo{NHelperXML::attributeText(entry, L"filepath_from_zav_top"),
                                                   NHelperXML::attributeInt(entry, L"row_number")});
    }
    // Assigned without a test, so a missing attribute leaves an empty string, unlike the fields
    // read through the helpers.
    s.text_overflow_next = NHelperXML::attributeText(p, L"text_overflow_next");
    SaveReadBool(p, L"cur_text_is_from_skippable_line", s.cur_text_is_from_skippable_line);
    if (const pugi::xml_node skippable = NHelperXML::childNamed(p, L"colour_skippable"); !skippable.empty())
        s.colour_skippable = FaceColour::CreateFromData(skippable);
    SaveReadBool(p, L"wait_called_for_text", s.wait_called_for_text);

    // Counts each "iconInfo" entry, also one whose icon is refused, so the later icons keep their
    // slots. With an empty first entry and a filled second one, the second call uses index 1 and
    // SetWaitIcon grows the list to two. Its result is not tested: a missing image does not fail
    // the load.
    int32_t iconIndex = 0;
    for (const pugi::xml_node& entry : NHelperXML::childNamed(p, L"waitIcons").children()) {
        if (entry.type() != pugi::node_element)
            continue;
        if (NHelperXML::name(entry) != L"iconInfo") {
            CHECK(NHelperXML::name(entry) == L"iconInfo");
            return nullptr;
        }
        CoreMath::Vector2f offset;
        offset.LoadFromData(NHelperXML::childNamed(entry, L"offset"));
        // An empty slot has no image and stays empty.
        state.SetWaitIcon(iconIndex++, NHelperXML::attributeInt(entry, L"position_type"),
                          NHelperXML::attributeText(entry, L"filename"), offset.x(), offset.y());
    }

    // The strings, the lines and the tight bounds are all built up again by AppendFace, so they
    // must start empty or the saved text would be added to what is there.
    state.ClearText();
    for (const pugi::xml_node& lineNode : NHelperXML::childNamed(p, L"text").children()) {
        if (lineNode.type() != pugi::node_element)
            continue;
        sTextbox::Lines& lines = state.getNLines();
        // An automatic break has no face of its own; the formatted text gets it back here.
        const std::wstring& formatted = state.getFormattedString();
        // Suppose "ab" was wrapped after "a". At the second line the formatted text is "a", so a
        // break is added and it ends as "a\nb", while the plain text stays "ab". If the first line
        // ends with a typed line break, its face has already added one and nothing more is needed.
        if (!lines.empty() && !formatted.empty() && formatted.back() != L'\n')
            state.AppendFormattedChar(L'\n');
        // The line is opened before its faces because AppendFace adds to the last line. This also
        // brings back lines that hold no face.
        lines.emplace_back();
        for (const pugi::xml_node& faceNode : lineNode.children()) {
            if (faceNode.type() != pugi::node_element)
                continue;
            const std::shared_ptr<NFace> glyph = NFace::CreateFromData(faceNode);
            if (!glyph) {
                CHECK_FAILED("face");
                return nullptr;
            }
            state.AppendFace(glyph);
        }
    }

    box->ClearWait();
    box->SetTextAlignment(alignment);

    sTextbox& current = box->GetState();
    // Cleared so that the map holds nothing but the saved entries; emplace below would not replace
    // an entry already there.
    current.ruby.clear();
    for (const pugi::xml_node& entry : NHelperXML::childNamed(p, L"ruby").children()) {
        if (entry.type() != pugi::node_element)
            continue;
        RubyInfo info;
        const pugi::xml_node rubyTextboxNode = NHelperXML::childNamed(entry, L"obj");
        // An entry without its box refuses the whole load, as does a nested box that cannot be
        // rebuilt.
        if (rubyTextboxNode.empty()) {
            CHECK(!rubyTextboxNode.empty());
            return nullptr;
        }
        info.ruby_textbox = CreateFromData(rubyTextboxNode);
        if (!info.ruby_textbox) {
            CHECK(info.ruby_textbox);
            return nullptr;
        }
        info.word = NHelperXML::attributeText(entry, L"word");
        info.ruby = NHelperXML::attributeText(entry, L"ruby");
        CoreMath::Vector2i position;
        position.LoadFromData(NHelperXML::childNamed(entry, L"position"));
        info.position = position;
        if (SaveHasAttr(entry, L"absolute_offset.distance"))
            info.absolute_offset = RubyInfo::Offset{NHelperXML::attributeInt(entry, L"absolute_offset.distance"),
                                                    NHelperXML::attributeInt(entry, L"absolute_offset.start")};
        info.custom_font = NHelperXML::attributeText(entry, L"custom_font");
        // A position of (3, 5) goes in under key 3. If two entries start at the same character,
        // the first one read stays and the later one is dropped. The move is just a cast at this
        // point, so taking x in the same call reads a valid value.
        current.ruby.emplace(info.position.x(), std::move(info));
    }
    return box;
}

}  // namespace zav
