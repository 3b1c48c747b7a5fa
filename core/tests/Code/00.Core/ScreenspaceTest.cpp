/*
 * Exercises a screen space inside a small scene: its components, its refusal to be destroyed, its
 * fades and its saved form. A fade test stores an action in the space's state, calls Update and
 * then looks at the action and at the alpha or run state of probe objects. States belong to parser
 * lines, so a change that must be undone by moving back is made on a state pushed for the current
 * line. The save tests write an XML element, load it with CreateFromData and compare the fields,
 * or check which condition was reported when loading is refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include <pugixml.hpp>

#include "Code/00.Core/Screenspace.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/NonDestroyable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/ObjMgr/Save/SaveFixture.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Support/TestEffect.h"
#include "Support/ReportCapture.h"

namespace zav {
namespace {

using Testing::Probe;
using Testing::ReportCapture;
using Testing::SceneFixture;
using Testing::ScopedComponentReader;
using Testing::XmlText;
using Action = sScreenspace::action;
using Names = std::set<std::wstring>;

// A scene object with a colour whose location names the given screen space; it starts transparent.
class ColourProbe : public Probe {
public:
    ColourProbe(const std::wstring& name, const std::wstring& screenspace) : Probe(name)
    {
        // Pushed, so the colour and the location belong to the line on which the probe is built.
        Testing::sProbe& record = GetState(NStateGetMethod::PUSH);
        // Starting at 0 makes a fade-in visible as a jump to 255, and an object the fade passes
        // over keeps its 0.
        record.AddComponent<CColour>().SetAlpha(0);
        // A fade picks its objects by this name, comparing it with the names the screen space
        // owns.
        record.GetComponent<CLocation>().screenspace_name = screenspace;
    }

    float Alpha() { return GetState().GetComponent<CColour>().GetRawVal().a; }
    bool Running() { return GetRunState() == NRunState::running; }
};

// Renames as the overwrite command does: a new name, added to the owned names on a pushed state.
class RenamableScreenspace : public Screenspace {
public:
    using Screenspace::Screenspace;

    // The pushed state starts with the names of the one before it, so the old name stays in the
    // set and objects made under it are still found.
    void Rename(const std::wstring& name)
    {
        _name.setCurVal(name);
        GetState(NStateGetMethod::PUSH)._aliases.insert(name);
    }
};

// Never valid, so the object restore that reads it fails.
class BrokenComponent : public CComponent {
public:
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<BrokenComponent>(); }
    bool IsValid() const override { return false; }
};

// Pushes a state for the current line, so moving back before that line brings the earlier action
// back.
void SetAction(Screenspace& space, Action action) { space.GetState(NStateGetMethod::PUSH)._executing_action = action; }

Action CurrentAction(Screenspace& space) { return space.GetState()._executing_action; }

// The default works on the state that is already current. Pass PUSH when a change has to belong to
// the current line.
CShaderCtrl& Shaders(Screenspace& space, NStateGetMethod method = NStateGetMethod::GET)
{
    return space.GetState(method).GetComponent<CShaderCtrl>();
}

TEST(Screenspace, RecordHoldsItsComponentsInOrderAndItsOwnName)
{
    SceneFixture scene;
    scene.lines.SetLine(3);
    Screenspace menu(NType::screenspace, L"menu", {5, true});

    EXPECT_EQ(menu.source_parser_unique_id, 5);
    EXPECT_TRUE(menu.can_ignore_on_return_to_main);
    EXPECT_EQ(menu.GetRunState(), NRunState::running);
    EXPECT_EQ(menu.GetState()._aliases, Names{L"menu"});

    // The list holds base class pointers. typeid on the object itself gives its concrete class, so
    // both the set of components and their order are compared.
    std::vector<std::type_index> order;
    for (const CComponent* component : menu.GetState().GetComponentList())
        order.emplace_back(typeid(*component));
    const std::vector<std::type_index> expected{typeid(CNode),      typeid(CLocation), typeid(CNonDestroyable),
                                                typeid(CTweenCtrl), typeid(CColour),   typeid(CShaderCtrl)};
    EXPECT_EQ(order, expected);

    // A state pushed for the line copies the names and shares the effects.
    Shaders(menu).AddShader(std::make_shared<Testing::TestEffect>(L"vn_fadein_alpha"));
    sScreenspace& pushed = menu.GetState(NStateGetMethod::PUSH);
    EXPECT_EQ(menu.GetState()._aliases, Names{L"menu"});
    EXPECT_EQ(pushed._aliases, Names{L"menu"});
    EXPECT_TRUE(pushed.GetComponent<CShaderCtrl>().HasShaderNamed(L"vn_fadein_alpha"));
    EXPECT_EQ(menu.GetState()._executing_action, Action::none);
}

TEST(Screenspace, DestroyingTheScreenspaceItselfIsRefused)
{
    SceneFixture scene;
    Screenspace menu(NType::screenspace, L"menu", {});
    // The false result alone would not show that nothing was begun; the run state below does.
    EXPECT_FALSE(menu.Destroy());
    EXPECT_EQ(menu.GetRunState(), NRunState::running);
}

// At line 1, "a" and "b" were created under "menu", "elsewhere" under another screen space.
struct FadeScene {
    FadeScene()
    {
        scene.lines.SetLine(1);
        a = scene.Add<ColourProbe>(L"a", L"menu");
        b = scene.Add<ColourProbe>(L"b", L"menu");
        elsewhere = scene.Add<ColourProbe>(L"elsewhere", L"vn_screenspace_main");
    }
    // A constructor cannot use the ASSERT macros, so each test asserts this before it uses the
    // probes.
    bool Ready() const { return a && b && elsewhere; }

    // Declared before the probes, so it is destroyed after their pointers have been released.
    SceneFixture scene;
    std::shared_ptr<ColourProbe> a, b, elsewhere;
};

TEST(ScreenspaceFade, FadeInThenFadeOutActOnTheObjectsInRange)
{
    struct Row {
        NType kind;
        const wchar_t* name;
        bool coversElsewhere;
    };
    const Row rows[] = {
        {NType::screenspace, L"menu", false},
        // The root screen covers every object, whatever screen space made it.
        {NType::screen, L"vn_screen", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(row.kind));
        // A new scene for each row, because the fade-out at the end leaves destroyed objects
        // behind.
        FadeScene fade;
        ASSERT_TRUE(fade.Ready());
        SceneFixture& scene = fade.scene;
        ColourProbe* inA = fade.a.get();
        ColourProbe* inB = fade.b.get();
        ColourProbe* other = fade.elsewhere.get();
        Screenspace space(row.kind, row.name, {});
        SetAction(space, Action::fadein);

        scene.lines.SetLine(2);
        // One update does two things: it makes the covered objects opaque at once and moves the
        // action on to fadein_running. The object elsewhere keeps alpha 0 unless the space is the
        // root screen.
        space.Update(0);
        EXPECT_EQ(CurrentAction(space), Action::fadein_running);
        EXPECT_EQ(inA->Alpha(), 255.0f);
        EXPECT_EQ(inB->Alpha(), 255.0f);
        EXPECT_EQ(other->Alpha(), row.coversElsewhere ? 255.0f : 0.0f);

        // Both changes were made on states pushed for line 2: a move back undoes them.
        scene.lines.SetLine(1);
        EXPECT_EQ(CurrentAction(space), Action::fadein);
        EXPECT_EQ(inA->Alpha(), 0.0f);
        scene.lines.SetLine(2);
        // Repeats the step that the move back has undone, so the rest of the row starts from a
        // running fade-in.
        space.Update(0);
        ASSERT_EQ(CurrentAction(space), Action::fadein_running);

        // Nothing holds the fade: the next update ends it.
        space.Update(0);
        EXPECT_EQ(CurrentAction(space), Action::none);

        scene.lines.SetLine(3);
        // The space's own alpha is put to 0 so that the 255 expected below can only come from the
        // fade-out restoring it.
        space.GetState(NStateGetMethod::PUSH).GetComponent<CColour>().SetAlpha(0);
        SetAction(space, Action::fadeout);
        // No effect holds the fade-out, so this single update destroys the covered objects and
        // returns the action to none.
        space.Update(0);
        EXPECT_EQ(CurrentAction(space), Action::none);
        EXPECT_EQ(space.GetState().GetComponent<CColour>().GetRawVal().a, 255.0f);
        EXPECT_FALSE(inA->Running());
        EXPECT_FALSE(inB->Running());
        // For the "menu" row this object lies outside the range and keeps running; for the root
        // screen it is destroyed with the others.
        EXPECT_EQ(other->Running(), !row.coversElsewhere);
        // A non-destroyable object stays.
        EXPECT_EQ(scene.root().GetRunState(), NRunState::running);
    }
}

TEST(ScreenspaceFade, FadesWaitForTheirOwnEffectOnly)
{
    struct Row {
        Action action;
        const wchar_t* effect;
        bool waits;
    };
    // The effect has to match the fade by its exact name. A fade-out is not held by the fade-in
    // effect, nor by "vn_fadeout_Alpha", which differs in one capital letter.
    const Row rows[] = {
        {Action::fadein_running, L"vn_fadein_alpha", true},
        {Action::fadein_running, L"vn_fadeout_alpha", false},
        {Action::fadeout, L"vn_fadeout_alpha", true},
        {Action::fadeout, L"vn_fadein_alpha", false},
        {Action::fadeout, L"vn_fadeout_Alpha", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
        FadeScene fade;
        ASSERT_TRUE(fade.Ready());
        ColourProbe& a = *fade.a;
        ColourProbe& b = *fade.b;
        ColourProbe& elsewhere = *fade.elsewhere;
        Screenspace menu(NType::screenspace, L"menu", {});
        SetAction(menu, row.action);
        // The effect goes on the screen space's own shader component, not on a probe's: that is
        // where the fade looks for it.
        Shaders(menu, NStateGetMethod::PUSH).AddShader(std::make_shared<Testing::TestEffect>(row.effect));

        // Updated twice, because a fade that paused for just one update would look the same after
        // a single call.
        menu.Update(0);
        menu.Update(0);
        EXPECT_EQ(CurrentAction(menu), row.waits ? row.action : Action::none);
        // Only a fade-out that has finished destroys objects. A finished fade-in leaves them
        // running, and a held fade-out has not touched them yet.
        const bool destroyed = row.action == Action::fadeout && !row.waits;
        EXPECT_EQ(a.Running(), !destroyed);
        EXPECT_EQ(b.Running(), !destroyed);
        EXPECT_TRUE(elsewhere.Running());
        if (!row.waits)
            continue;

        // Once the effect has gone the fade goes on.
        Shaders(menu, NStateGetMethod::PUSH).ClearShaders();
        // The action was kept while waiting, so one update without the effect is enough to
        // complete it.
        menu.Update(0);
        EXPECT_EQ(CurrentAction(menu), Action::none);
        EXPECT_EQ(a.Running(), row.action != Action::fadeout);
        EXPECT_EQ(b.Running(), row.action != Action::fadeout);
        EXPECT_TRUE(elsewhere.Running());
    }
}

TEST(ScreenspaceFade, FadeOutReachesObjectsMadeUnderAnEarlierName)
{
    FadeScene fade;
    ASSERT_TRUE(fade.Ready());
    RenamableScreenspace space(NType::screenspace, L"menu", {});
    // From here on the space owns both "menu" and "menu2". The probes "a" and "b" carry the first
    // name and "late" the second, and one fade-out has to reach them all.
    space.Rename(L"menu2");
    auto late = fade.scene.Add<ColourProbe>(L"late", L"menu2");
    ASSERT_TRUE(late);

    SetAction(space, Action::fadeout);
    space.Update(0);
    EXPECT_FALSE(fade.a->Running());
    EXPECT_FALSE(late->Running());
    EXPECT_TRUE(fade.elsewhere->Running());
}

TEST(ScreenspaceSave, RoundTripKeepsFieldsStateAndComponents)
{
    SceneFixture scene;
    scene.lines.SetLine(2);
    struct Row {
        NType kind;
        Screenspace::Properties properties;
        Action action;
    };
    // The rows differ in kind, id, flag and action, so a loader that filled in fixed values would
    // fail at least one of them.
    const Row rows[] = {
        {NType::screenspace, {7, true}, Action::fadeout},
        {NType::screen, {-1, false}, Action::fadein_running},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        Screenspace saved(row.kind, L"menu", row.properties);
        sScreenspace& state = saved.GetState(NStateGetMethod::PUSH);
        state._executing_action = row.action;
        // Neither 0 nor 255, the values that the fades set, so an alpha that was not read back
        // would show.
        state.GetComponent<CColour>().SetAlpha(100);
        state.GetComponent<CShaderCtrl>().AddShader(std::make_shared<Testing::TestEffect>(L"vn_fadeout_alpha"));

        pugi::xml_document doc;
        pugi::xml_node obj = doc.append_child("obj");
        ASSERT_TRUE(saved.SaveObjToData(obj));
        // The flag is stored as the word "true" or "false", the action as its number. Renumbering
        // the action values would therefore change what existing saves mean.
        const pugi::xml_node properties = obj.child("properties");
        EXPECT_EQ(properties.attribute("source_parser_unique_id").as_int(), row.properties.source_parser_unique_id);
        EXPECT_STREQ(properties.attribute("can_ignore_on_return_to_main").value(),
                     row.properties.can_ignore_on_return_to_main ? "true" : "false");
        EXPECT_EQ(properties.attribute("_executing_action").as_int(), static_cast<int>(row.action));

        const std::shared_ptr<Screenspace> loaded = Screenspace::CreateFromData(obj);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->getName(), L"menu");
        EXPECT_EQ(loaded->getNType(), row.kind);
        EXPECT_EQ(loaded->source_parser_unique_id, row.properties.source_parser_unique_id);
        EXPECT_EQ(loaded->can_ignore_on_return_to_main, row.properties.can_ignore_on_return_to_main);
        EXPECT_EQ(loaded->GetRunState(), NRunState::running);
        // Written into the current state, not pushed: no history entry.
        EXPECT_EQ(CurrentAction(*loaded), row.action);
        EXPECT_TRUE(loaded->GetState().GetComponent<CShaderCtrl>().HasShaderNamed(L"vn_fadeout_alpha"));
        EXPECT_EQ(loaded->GetState().GetComponent<CColour>().GetRawVal().a, 100.0f);
        EXPECT_TRUE(loaded->GetState().HasComponent<CNonDestroyable>());

        // Saving the loaded object again has to give the same text. This also catches differences
        // in parts that the checks above do not look at one by one.
        pugi::xml_document again;
        pugi::xml_node againObj = again.append_child("obj");
        ASSERT_TRUE(loaded->SaveObjToData(againObj));
        EXPECT_EQ(XmlText(againObj), XmlText(obj));
    }
}

TEST(ScreenspaceSave, RenamedScreenspaceLoadsWithOnlyItsCurrentName)
{
    SceneFixture scene;
    scene.lines.SetLine(1);
    RenamableScreenspace saved(NType::screenspace, L"menu", {});
    scene.lines.SetLine(2);
    saved.Rename(L"menu2");
    ASSERT_EQ(saved.GetState()._aliases, (Names{L"menu", L"menu2"}));

    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    ASSERT_TRUE(saved.SaveObjToData(obj));
    // The earlier names are not carried over: the loaded set is just the current name. Objects
    // that still name "menu" as their screen space are then outside the range of its fades.
    const std::shared_ptr<Screenspace> loaded = Screenspace::CreateFromData(obj);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getName(), L"menu2");
    EXPECT_EQ(loaded->GetState()._aliases, Names{L"menu2"});
}

TEST(ScreenspaceSave, ReadsPropertiesWithTheirFallbacks)
{
    SceneFixture scene;
    struct Row {
        const char* properties;
        int32_t id;
        bool canIgnore;
        Action action;
    };
    // The last id, 4294967298, is 2^32 + 2, so keeping the low 32 bits leaves 2. A missing flag
    // reads as false and a missing action as none.
    const Row rows[] = {
        // Missing properties: id 0, not -1, and the screen space cannot be ignored.
        {"", 0, false, Action::none},
        {"<properties/>", 0, false, Action::none},
        {"<properties source_parser_unique_id=\"-1\" can_ignore_on_return_to_main=\"true\" _executing_action=\"1\"/>",
         -1, true, Action::fadein},
        // A 64-bit number cut to 32 bits.
        {"<properties source_parser_unique_id=\"4294967298\"/>", 2, false, Action::none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.properties);
        // The kind number 44 is one the loader accepts, so these rows differ only in their
        // properties element. In the first row that element is absent altogether.
        const std::string text = std::string("<obj name=\"menu\" nType=\"44\"><obj_properties/><components/>") +
                                 row.properties + "</obj>";
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text.c_str()));
        const std::shared_ptr<Screenspace> loaded = Screenspace::CreateFromData(doc.first_child());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->source_parser_unique_id, row.id);
        EXPECT_EQ(loaded->can_ignore_on_return_to_main, row.canIgnore);
        EXPECT_EQ(CurrentAction(*loaded), row.action);
        EXPECT_EQ(loaded->GetState()._aliases, Names{L"menu"});
    }
}

TEST(ScreenspaceSave, RefusesWhatIsNotAScreenspaceElement)
{
    SceneFixture scene;
    // Lets the last row pass the element and kind checks and fail later, when the invalid
    // component is restored.
    ScopedComponentReader broken(L"Broken", [](const pugi::xml_node&) -> std::unique_ptr<CComponent> {
        return std::make_unique<BrokenComponent>();
    });
    // The check field is text expected in the report. It ties each row to the condition that has
    // to stop it, so a row refused for another reason fails the test.
    struct Row {
        const char* xml;
        const char* check;
    };
    // Element names are compared with case, so "Obj" is refused. A missing nType and the out of
    // range 300 fail the same check as a kind that belongs to other objects.
    const Row rows[] = {
        {"<Obj name=\"menu\" nType=\"44\"/>", "(obj_node && tstring(obj_node.name()) == L\"obj\")"},
        // Only the two screen-space kinds load.
        {"<obj name=\"menu\" nType=\"2\"><properties/></obj>", "kind == static_cast<int>(NType::screenspace)"},
        {"<obj name=\"menu\" nType=\"5\"/>", "kind == static_cast<int>(NType::screenspace)"},
        {"<obj name=\"menu\"/>", "kind == static_cast<int>(NType::screenspace)"},
        {"<obj name=\"menu\" nType=\"300\"/>", "kind == static_cast<int>(NType::screenspace)"},
        {"<obj name=\"menu\" nType=\"44\"><components><Broken/></components></obj>", "obj->InitFromData(obj_node)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(row.xml));
        // Created after the XML has been parsed, so it sees only what CreateFromData reports.
        ReportCapture report;
        EXPECT_FALSE(Screenspace::CreateFromData(doc.first_child()));
        // Exactly one report: loading stops at the first condition that fails.
        EXPECT_EQ(report.Checks(), 1);
        EXPECT_NE(report.Text().find(row.check), std::string::npos) << report.Text();
    }

    ReportCapture report;
    // A null node is refused by the same condition as a wrong element name, so callers may pass
    // the result of a failed lookup and get a null pointer back.
    EXPECT_FALSE(Screenspace::CreateFromData(pugi::xml_node()));
    EXPECT_EQ(report.Checks(), 1);
    EXPECT_NE(report.Text().find("(obj_node && tstring(obj_node.name()) == L\"obj\")"), std::string::npos);
}

}  // namespace
}  // namespace zav
