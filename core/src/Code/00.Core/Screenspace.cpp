/*
 * Steps a full-screen layer through its fades and carries it into and out of saves. The fade
 * action lives in the layer's record, and Update takes it at most one step per call: a fade-in
 * passes through a running stage to none, a fade-out waits, empties the layer and ends at none.
 * The layer finds its objects by screen-space name rather than holding a list of them.
 * CreateFromData restores the same action, so a layer saved in mid-fade picks up at the stage it
 * had reached.
 */
#include "Code/00.Core/Screenspace.h"

#include <vector>

#include <fmt/xchar.h>

#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/NonDestroyable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Colour.h"

namespace zav {

namespace {

// A failed check under a text of its own, for conditions not written as the checked expression.
// The root screen covers every object; a screen space the objects created under one of its names.
std::vector<std::shared_ptr<NObj>> get_objects_in_range(NType kind, const std::set<std::wstring>& aliases)
{
    return CObjHelper::getObjsWithCondition([kind, &aliases](NObj& obj) {
        if (kind == NType::screen)
            return true;
        // An object without a location belongs to no named layer, so only the root screen's search
        // returns it.
        const CLocation* location = obj.GetAbstractState(NStateGetMethod::GET).TryGetComponent<CLocation>();
        return location && aliases.count(location->GetScreenspaceName()) != 0;
    });
}

}  // namespace

// The fades depend on three of these: IsFadeRunning asks the tween and shader components, and
// Update sets the layer's alpha through the colour one.
sScreenspace::sScreenspace()
{
    AddComponent<CNonDestroyable>();
    AddComponent<CTweenCtrl>();
    AddComponent<CColour>();
    AddComponent<CShaderCtrl>();
}

Screenspace::Screenspace(NType kind, const std::wstring& name, Properties properties)
    : StateObj<sScreenspace>(kind, name),
      source_parser_unique_id(properties.source_parser_unique_id),
      can_ignore_on_return_to_main(properties.can_ignore_on_return_to_main)
{
    // No creation line: running at every script line.
    _runState.reset(NRunState::running);
    // Without its own name here the layer would match no objects, and a fade-out would destroy
    // nothing.
    GetState(NStateGetMethod::CLEAR)._aliases.insert(name);
}

// Either sign alone keeps the fade going, and a missing component counts as finished. The tween
// test looks at the type only, so any colour tween on the layer holds the fade open.
bool Screenspace::IsFadeRunning(const wchar_t* fade_shader_name)
{
    sScreenspace& state = GetState();
    const CTweenCtrl* tweens = state.TryGetComponent<CTweenCtrl>();
    const CShaderCtrl* shaders = state.TryGetComponent<CShaderCtrl>();
    return (tweens && tweens->IsTweeningType({TweenType::Colour})) ||
           (shaders && shaders->HasShaderNamed(fade_shader_name));
}

void Screenspace::Update(double ms)
{
    // The base step comes first, so the switch judges tweens and effects as this step left them.
    StateObj<sScreenspace>::Update(ms);

    switch (GetState()._executing_action) {
        case sScreenspace::action::fadein: {
            // The layer's own alpha carries the fade, so its objects show fully.
            for (const auto& obj : get_objects_in_range(getNType(), GetState()._aliases))
                if (CColour* colour = obj->GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<CColour>())
                    colour->SetAlpha(CoreMath::Colour::ValOne);
            // The end is not tested in this call: the next Update is the first to ask whether the
            // fade still runs.
            GetState(NStateGetMethod::PUSH)._executing_action = sScreenspace::action::fadein_running;
            break;
        }
        case sScreenspace::action::fadein_running:
            if (IsFadeRunning(L"vn_fadein_alpha"))
                break;
            GetState(NStateGetMethod::PUSH)._executing_action = sScreenspace::action::none;
            break;
        case sScreenspace::action::fadeout: {
            // The objects must stay until the fade is over, because they are what the fading layer
            // shows.
            if (IsFadeRunning(L"vn_fadeout_alpha"))
                break;
            // The search returns a list of its own, so destroying objects does not disturb the
            // loop.
            for (const auto& obj : get_objects_in_range(getNType(), GetState()._aliases))
                obj->Destroy();
            // The emptied layer shows new objects again.
            sScreenspace& state = GetState(NStateGetMethod::PUSH);
            state._executing_action = sScreenspace::action::none;
            if (CColour* colour = state.TryGetComponent<CColour>())
                colour->SetAlpha(CoreMath::Colour::ValOne);
            break;
        }
        case sScreenspace::action::none:
            break;
    }
}

bool Screenspace::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"source_parser_unique_id", static_cast<int>(source_parser_unique_id));
    NHelperXML::appendAttribute(properties, L"can_ignore_on_return_to_main", can_ignore_on_return_to_main);
    // Stored as its number, so the values of the action enum are part of the save format: a
    // running fade-in is written as 2.
    NHelperXML::appendAttribute(properties, L"_executing_action", static_cast<int>(GetState()._executing_action));
    return true;
}

// The element name and the kind are checked before anything is built, so a refused element leaves
// no half-made object behind.
std::shared_ptr<Screenspace> Screenspace::CreateFromData(const pugi::xml_node& obj_node)
{
    const auto tstring = [](const char* text) { return NHelper::s2ws(text); };
    if (!(obj_node && tstring(obj_node.name()) == L"obj")) {
        CHECK_FAILED("(obj_node && tstring(obj_node.name()) == L\"obj\")");
        return nullptr;
    }

    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    Properties values;
    // Saved as a 64-bit number; the id itself is 32 bits.
    values.source_parser_unique_id =
        static_cast<int32_t>(properties.attribute("source_parser_unique_id").as_llong(0));
    values.can_ignore_on_return_to_main = NHelperXML::attributeBool(properties, L"can_ignore_on_return_to_main");
    const std::wstring name = NHelperXML::attributeText(obj_node, L"name");
    const int kind = NHelperXML::attributeInt(obj_node, L"nType");
    // A save must not turn a screen space into another kind of object.
    if (kind != static_cast<int>(NType::screenspace) && kind != static_cast<int>(NType::screen)) {
        // The condition is already known to be false here. Repeating it only gives the report its
        // text, and the return below does the refusing.
        CHECK(kind == static_cast<int>(NType::screenspace) || kind == static_cast<int>(NType::screen),
              fmt::format(L"screen space '{}' saved with nType {}", name, kind));
        return nullptr;
    }

    auto obj = std::make_shared<Screenspace>(static_cast<NType>(kind), name, values);
    if (!NObj::InitFromData(*obj, obj_node)) {
        CHECK_FAILED("obj->InitFromData(obj_node)");
        return nullptr;
    }
    // Set once InitFromData has succeeded. A number outside 0 to 3 matches no case in Update, so
    // no fade step would run.
    obj->GetState()._executing_action =
        static_cast<sScreenspace::action>(NHelperXML::attributeInt(properties, L"_executing_action"));
    return obj;
}

}  // namespace zav
