/*
 * Answers how an object is drawn and converts those settings to and from XML and script words. Two
 * answers are worked out on each call rather than stored: the render type depends on the chain of
 * parents, and smoothing falls back to a system setting when the object has none of its own.
 * Saving and loading walk one table of blend slots, so both use the same attribute names.
 */
#include "Code/81.Components/Renderable.h"

#include <array>
#include <utility>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/ComponentContainer.h"
#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/81.Components/Node.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

struct BlendAttribute {
    const wchar_t* name;
    uint32_t BlendMode::*slot;
};

// In save order.
constexpr std::array<BlendAttribute, 6> kBlendAttributes{{
    {L"blendMode.rgbSrcFactor", &BlendMode::rgbSrcFactor},
    {L"blendMode.rgbDstFactor", &BlendMode::rgbDstFactor},
    {L"blendMode.rgbEquation", &BlendMode::rgbEquation},
    {L"blendMode.alphaSrcFactor", &BlendMode::alphaSrcFactor},
    {L"blendMode.alphaDstFactor", &BlendMode::alphaDstFactor},
    {L"blendMode.alphaEquation", &BlendMode::alphaEquation},
}};

// pugixml returns an empty handle for a missing attribute, and that converts to false. An
// attribute that is present with the value 0 therefore still counts as present, which lets a saved
// zero blend factor replace the default.
bool HasAttribute(const pugi::xml_node& node, const wchar_t* name)
{
    return static_cast<bool>(node.attribute(NHelper::ws2s(name).c_str()));
}

// The parser whose lines create objects now; null when no script runs.
Parser* CurrentParser()
{
    // The order matters: the manager is fetched only once it exists, and CurParser is called only
    // when the parser list has an entry.
    if (!CParserMgr::Exists() || CParserMgr::GetInstance().GetParsers().empty())
        return nullptr;
    return CParserMgr::GetInstance().CurParser();
}

}  // namespace

void CRenderable::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CRenderable");
    NHelperXML::appendAttribute(node, L"_camera_relationship", static_cast<int>(_camera_relationship));
    NHelperXML::appendAttribute(node, L"_same_z_resolution", static_cast<int>(_same_z_resolution));
    for (const BlendAttribute& attribute : kBlendAttributes)
        NHelperXML::appendAttribute(node, attribute.name, static_cast<unsigned>(blendMode.*attribute.slot));
    // Written only when the object has a value of its own, so an unset one is still unset after
    // loading and goes on following the system default.
    if (_texture_smooth)
        NHelperXML::appendAttribute(node, L"texture_smooth", *_texture_smooth);
}

std::unique_ptr<CRenderable> CRenderable::CreateFromData(const pugi::xml_node& component_node)
{
    if (!CComponentReaderRegistry::IsElement(component_node, L"CRenderable"))
        return nullptr;

    auto renderable = std::make_unique<CRenderable>();
    renderable->_camera_relationship =
        static_cast<CameraRelationship>(NHelperXML::attributeInt(component_node, L"_camera_relationship"));
    renderable->_same_z_resolution = NHelperXML::attributeInt(component_node, L"_same_z_resolution");
    // The default is BlendAlpha, so a missing slot keeps BlendAlpha's value.
    for (const BlendAttribute& attribute : kBlendAttributes) {
        if (HasAttribute(component_node, attribute.name))
            renderable->blendMode.*attribute.slot = NHelperXML::attributeUint(component_node, attribute.name);
    }
    if (HasAttribute(component_node, L"texture_smooth"))
        renderable->_texture_smooth = NHelperXML::attributeBool(component_node, L"texture_smooth");
    return renderable;
}

bool CRenderable::IsRenderable() const
{
    // The owner is needed only while a screenshot is being saved, so in any other engine state a
    // renderable outside a container passes without a failed check.
    if (CoreHelper::CoreVars().engineState != EngineState::save_screenshot)
        return true;
    NObj* owner = Is_InsideContainer() ? GetContainer()->GetOwnerObj() : nullptr;
    if (!owner) {
        CHECK(owner);
        return false;
    }
    if (owner->getName().empty() || !owner->IsInSaveScreenshot()) {
        ZAV_LOG(L"NOT SAVING IN SS: {}", owner->getName());
        return false;
    }
    return true;
}

RenderType CRenderable::getRenderType() const
{
    // A stored type other than normal wins before any parent is looked at, so a render_parent
    // nested below another one still reports render_parent.
    if (_render_type_raw != RenderType::normal)
        return _render_type_raw;
    if (!Is_InsideContainer())
        return RenderType::normal;
    const CNode* node = GetContainer()->TryGetComponent<CNode>();
    NObj* parent = node ? node->GetParent() : nullptr;
    if (!parent)
        return RenderType::normal;
    const CRenderable* parentRenderable =
        parent->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CRenderable>();
    // Asking for the parent's derived type, not its raw one, carries the answer down the tree.
    // With A a render_parent, B normal below it and C normal below B, C asks B, B asks A and gets
    // render_parent, so B and then C report child_of_render_parent. A parent without a CRenderable
    // ends the climb with normal, even if a render_parent lies above it.
    if (parentRenderable && parentRenderable->getRenderType() != RenderType::normal)
        return RenderType::child_of_render_parent;
    return RenderType::normal;
}

bool CRenderable::GetTextureSmooth() const
{
    if (_texture_smooth)
        return *_texture_smooth;
    // Without an engine state, the variable's default: smooth.
    if (!CoreHelper::SysVars_Exists())
        return true;
    return CoreHelper::SysVars().imageDefaultQuality.getCurVal() == ImageQuality::smooth;
}

CRenderable::CameraWord CRenderable::ParseCameraRelationship(std::span<const std::wstring> tokens, int32_t index)
{
    static const std::array<std::pair<const wchar_t*, CameraRelationship>, 5> kWords{{
        {L"on_camera", CameraRelationship::on_camera},
        {L"lock_y", CameraRelationship::lock_y},
        {L"lock_xy", CameraRelationship::lock_xy},
        {L"2DView", CameraRelationship::view_2d},
        {L"3DView", CameraRelationship::view_3d},
    }};

    CameraWord result;
    for (const auto& [word, relationship] : kWords) {
        if (CCommandHelper::tokenIsCmdOption(tokens, index, word)) {
            result = {relationship, true, true};
            break;
        }
    }
    // Checked after the words so that it overrides them, while consumed keeps what the token
    // earned. With auto_on_camera on, the token "lock_y" gives on_camera with consumed true, and
    // the caller still moves past it; an unrelated token gives on_camera with consumed false and
    // is left for the caller to read.
    if (Parser* parser = CurrentParser(); parser && parser->auto_on_camera.getCurVal()) {
        result.value = CameraRelationship::on_camera;
        result.present = true;
    }
    return result;
}

}  // namespace zav
