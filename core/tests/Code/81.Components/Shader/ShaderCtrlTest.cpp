/*
 * Tests the component that holds an ordered list of effects, updates them and tells a callback
 * when some finish. Adding or setting an effect updates it once with delta 0, so an effect of no
 * length finishes inside that call. An update pass removes and logs the finished effects, then
 * calls the callback once, which may itself change the list. Clones share the effects and callback
 * but keep lists of their own, and saving writes the effects but not the callback.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/81.Components/Common/CommonFixture.h"
#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/81.Components/Playable.h"
#include "Code/89.Misc/Helper.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_AbstractImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Support/CheckCapture.h"
#include "Support/LogCapture.h"
#include "Support/GlContext.h"
#include "Support/TestEffect.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::LogCapture;
using Testing::TestEffect;

// An effect that finishes once its deltas add up to its length (at once for 0), running its own
// OnFinish first, and keeps every delta it was given.
class TimedEffect : public NShader {
public:
    // With a length of 0 the first update already finishes the effect, because 0 < 0 is false.
    TimedEffect(const std::wstring& name, double length) : NShader(name), _length(length) {}

    // Returns true once the effect is done, which makes the controller drop it. The end is
    // inclusive: at length 100, deltas 0 and 100 finish it. The sum is never reset, so a further
    // update would finish it again and raise the count.
    bool Update(double delta_ms) override
    {
        deltas.push_back(delta_ms);
        elapsed += delta_ms;
        if (elapsed < _length)
            return false;
        OnFinish();
        return true;
    }
    void OnFinish() override { ++finishes; }
    // The base class writes the name attribute, which Names reads back below.
    bool SaveObjToData(pugi::xml_node& parent) const override
    {
        pugi::xml_node element = parent.append_child("TimedEffect");
        SaveBaseData(element);
        return true;
    }

    std::vector<double> deltas;
    double elapsed = 0;
    int finishes = 0;

private:
    double _length;
};

// Reads the list through its saved XML, so the result has list order and also covers effects that
// have no program. An empty list gives an empty vector.
std::vector<std::wstring> Names(const CShaderCtrl& ctrl)
{
    pugi::xml_document doc;
    pugi::xml_node components = doc.append_child("components");
    ctrl.SaveToData(components);
    std::vector<std::wstring> names;
    for (const pugi::xml_node& effect : components.first_child().children())
        names.push_back(NHelper::s2ws(effect.attribute("_name").value()));
    return names;
}

// Raw format leaves out indentation and line breaks, so that two elements can be compared as exact
// strings.
std::string XmlText(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

TEST(ShaderCtrl, HasShaderNamedMatchesWholeNamesExactly)
{
    CShaderCtrl ctrl;
    EXPECT_FALSE(ctrl.HasShaderNamed(L"vn_fadein_alpha"));
    ASSERT_TRUE(ctrl.AddShader(std::make_shared<TestEffect>(L"vn_fadein_alpha")));
    EXPECT_TRUE(ctrl.HasShaderNamed(L"vn_fadein_alpha"));
    // Neither a difference in case nor a mere prefix counts as a match.
    EXPECT_FALSE(ctrl.HasShaderNamed(L"vn_fadein_Alpha"));
    EXPECT_FALSE(ctrl.HasShaderNamed(L"vn_fadein"));
    ctrl.ClearShaders();
    EXPECT_FALSE(ctrl.HasShaderNamed(L"vn_fadein_alpha"));
}

class ShaderCtrlGlTest : public Test::GlTest {};

TEST_F(ShaderCtrlGlTest, TheActiveShadersAreThoseWithAProgramInListOrder)
{
    CShaderCtrl ctrl;
    // One program is shared by first and last, while bare has none.
    const auto program = std::make_shared<NShader_AbstractImpl>(L"program");
    auto first = std::make_shared<TestEffect>(L"first", program);
    auto bare = std::make_shared<TestEffect>(L"bare");
    auto last = std::make_shared<TestEffect>(L"last", program);
    for (const auto& effect : {first, bare, last})
        ctrl.AddShader(effect);
    CheckCapture capture;
    // The effect without a program is left out and costs one failed check; the other two keep
    // their order.
    EXPECT_EQ(ctrl.GetActiveShaders(), (std::vector<NShader*>{first.get(), last.get()}));
    EXPECT_EQ(capture.Count("FAILED CHECK: _shaderfile"), 1) << capture.Text();
}

TEST(ShaderCtrl, EmptyShaderIsRefusedWithTheError)
{
    CShaderCtrl ctrl;
    ctrl.AddShader(std::make_shared<TestEffect>(L"keep"));
    CheckCapture log;
    EXPECT_FALSE(ctrl.AddShader(nullptr));
    // AddShader reports a null effect with the same [SetShader] text that SetShader uses. The
    // effect already in the list stays.
    EXPECT_EQ(log.Count("[SetShader] shader is null! shader likely has invalid syntax"), 1);
    EXPECT_TRUE(ctrl.HasShaderNamed(L"keep"));
}

TEST(ShaderCtrl, SetShaderReplacesTheListAndTheCallback)
{
    CShaderCtrl ctrl;
    int calls = 0;
    // The update with delta 0 leaves this effect running, since 0 is below its length of 100.
    ASSERT_TRUE(ctrl.SetShader(std::make_shared<TimedEffect>(L"old", 100), [&calls] { ++calls; }));

    // An empty effect keeps both list and callback.
    {
        CheckCapture log;
        EXPECT_FALSE(ctrl.SetShader(nullptr, [] {}));
        EXPECT_EQ(log.Count("[SetShader] shader is null! shader likely has invalid syntax"), 1);
    }
    EXPECT_EQ(Names(ctrl), std::vector<std::wstring>{L"old"});
    // The old effect reaches 0 + 100, which is not below 100, so it leaves. That the first
    // callback is the one called shows that the refused SetShader did not replace it.
    ctrl.Update(100);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Names(ctrl).empty());

    // An effect finished at delta 0 leaves, is logged and tells the callback inside SetShader.
    LogCapture log;
    auto done = std::make_shared<TimedEffect>(L"fx", 0);
    ASSERT_TRUE(ctrl.SetShader(done, [&calls] { ++calls; }));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(done->finishes, 1);
    EXPECT_EQ(log.Count("shader finished: 'fx'"), 1) << log.Text();
    EXPECT_TRUE(Names(ctrl).empty());

    // An empty callback clears the one before; ClearShaders keeps it.
    ctrl.SetShader(std::make_shared<TimedEffect>(L"a", 10), [&calls] { ++calls; });
    // Dropping an effect by clearing does not count as finishing, so the callback stays silent
    // here. It is still in place when b finishes inside AddShader, which takes the count from 2 to
    // 3.
    ctrl.ClearShaders();
    ctrl.AddShader(std::make_shared<TimedEffect>(L"b", 0));
    EXPECT_EQ(calls, 3);
    // The empty callback replaces the earlier one, so when c finishes at 10 the count stays at 3.
    ctrl.SetShader(std::make_shared<TimedEffect>(L"c", 10), {});
    ctrl.Update(10);
    EXPECT_EQ(calls, 3);
}

TEST(ShaderCtrl, EffectsFinishingInOnePassAreAllLoggedAndTellTheCallbackOnce)
{
    CShaderCtrl ctrl;
    int calls = 0;
    // At delta 50 the first and third effects end in the same pass while the one between them runs
    // on. Two log lines but a single call show that the callback belongs to the pass, not to the
    // effect.
    ctrl.SetShader(std::make_shared<TimedEffect>(L"first", 50), [&calls] { ++calls; });
    ctrl.AddShader(std::make_shared<TimedEffect>(L"keeps", 500));
    ctrl.AddShader(std::make_shared<TimedEffect>(L"second", 50));
    LogCapture log;
    ctrl.Update(50);
    EXPECT_EQ(log.Count("shader finished: 'first'"), 1);
    EXPECT_EQ(log.Count("shader finished: 'second'"), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Names(ctrl), std::vector<std::wstring>{L"keeps"});
}

// The callback may change the list it was called from.
TEST(ShaderCtrl, TheCallbackMayChangeTheList)
{
    struct Row {
        const char* label;
        std::function<void(CShaderCtrl&)> callback;
        std::vector<std::wstring> left;
    };
    // Two of the three effects finish in the pass, and only running is left when the callback
    // acts. Set replaces it, add puts new after it and clear leaves nothing.
    const Row rows[] = {
        {"set",
         [](CShaderCtrl& ctrl) { ctrl.SetShader(std::make_shared<TimedEffect>(L"new", 100), {}); },
         {L"new"}},
        {"add", [](CShaderCtrl& ctrl) { ctrl.AddShader(std::make_shared<TimedEffect>(L"new", 100)); },
         {L"running", L"new"}},
        {"clear", [](CShaderCtrl& ctrl) { ctrl.ClearShaders(); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        CShaderCtrl ctrl;
        // The callback runs from inside the controller's own Update. The third effect ends in the
        // same pass, so the change must neither bring it back nor make the pass skip it.
        ctrl.SetShader(std::make_shared<TimedEffect>(L"ends", 10), [&ctrl, &row] { row.callback(ctrl); });
        ctrl.AddShader(std::make_shared<TimedEffect>(L"running", 100));
        ctrl.AddShader(std::make_shared<TimedEffect>(L"ends too", 10));
        ctrl.Update(10);
        EXPECT_EQ(Names(ctrl), row.left);
    }

    // A callback that sets a new one: the new one waits for the next effect to finish.
    CShaderCtrl ctrl;
    int second = 0;
    // The effect one has length 0, so its callback runs before the outer SetShader returns. The
    // nested call replaces the very callback being run, and the outer call must not then overwrite
    // or clear what it set.
    ctrl.SetShader(std::make_shared<TimedEffect>(L"one", 0), [&ctrl, &second] {
        ctrl.SetShader(std::make_shared<TimedEffect>(L"two", 10), [&second] { ++second; });
    });
    EXPECT_EQ(Names(ctrl), std::vector<std::wstring>{L"two"});
    EXPECT_EQ(second, 0);
    ctrl.Update(10);
    EXPECT_EQ(second, 1);
}

// The delta is 0 only when the first effect's target has a play state and the owner is paused.
TEST(ShaderCtrl, APausedOwnerUpdatesItsEffectsWithDeltaZero)
{
    using Testing::ProbeWith;
    Testing::SceneFixture scene;
    // The owner has both a play state and a controller; the other object has only the controller.
    // The rows below combine them as record owner and as target.
    auto owner = scene.Add<ProbeWith<CPlayable, CShaderCtrl>>(L"owner");
    auto unplayable = scene.Add<ProbeWith<CShaderCtrl>>(L"unplayable");
    ASSERT_TRUE(owner && unplayable);
    struct Row {
        const char* label;
        NObj* record_owner;
        std::shared_ptr<NObj> target;
        PlayState state;
        double delta;
    };
    // Only the first row meets both conditions and expects 0; the others change one thing each and
    // expect the full 40. In the last row the controller sits in the object without a play state,
    // so the paused target alone does not stop time.
    const Row rows[] = {
        {"paused", owner.get(), owner, PlayState::paused, 0},
        {"playing", owner.get(), owner, PlayState::playing, 40},
        {"target without a play state", owner.get(), unplayable, PlayState::paused, 40},
        {"no target", owner.get(), nullptr, PlayState::paused, 40},
        {"owner record without a play state", unplayable.get(), owner, PlayState::paused, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Set on owner in all rows, even the last, where owner is the target and not the holder of
        // the controller.
        owner->Get<CPlayable>(NStateGetMethod::PUSH).SetPlayState(row.state);
        auto effect = std::make_shared<TimedEffect>(L"fx", 1000);
        effect->SetTarget(row.target);
        CShaderCtrl& ctrl = row.record_owner->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CShaderCtrl>();
        ctrl.SetShader(effect, {});
        ctrl.Update(40);
        // The leading 0 comes from the update inside SetShader, the second value from Update(40).
        EXPECT_EQ(effect->deltas, (std::vector<double>{0, row.delta}));
    }
}

TEST(ShaderCtrl, ACloneAdvancesTheSameEffectsAndKeepsTheCallback)
{
    CShaderCtrl ctrl;
    int calls = 0;
    auto effect = std::make_shared<TimedEffect>(L"fx", 100);
    ctrl.SetShader(effect, [&calls] { ++calls; });
    const std::unique_ptr<CComponent> copy = ctrl.Clone();
    auto& cloned = static_cast<CShaderCtrl&>(*copy);
    // Both controllers advance the same effect object: 60 is below 100, then 120 ends it during
    // the clone's update. Only the clone drops it and makes the call, through the callback it
    // copied, while the original still lists the effect.
    ctrl.Update(60);
    cloned.Update(60);
    EXPECT_EQ(effect->elapsed, 120);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Names(cloned).empty());
    EXPECT_EQ(Names(ctrl), std::vector<std::wstring>{L"fx"});
}

TEST(ShaderCtrl, CloneSharesTheEffectsButNotTheList)
{
    CShaderCtrl ctrl;
    auto shared = std::make_shared<TestEffect>(L"fade");
    ctrl.AddShader(shared);
    const std::unique_ptr<CComponent> copy = ctrl.Clone();
    auto& cloned = static_cast<CShaderCtrl&>(*copy);
    // The three holders are the local variable, the original's list and the clone's list; a deep
    // copy would leave the count at 2.
    EXPECT_EQ(shared.use_count(), 3);
    EXPECT_TRUE(cloned.HasShaderNamed(L"fade"));
    // Clearing the original must not empty the clone, since the lists are separate.
    ctrl.ClearShaders();
    EXPECT_TRUE(cloned.HasShaderNamed(L"fade"));
}

TEST(ShaderCtrl, SaveAndLoadKeepTheEffectsInOrder)
{
    CShaderCtrl ctrl;
    int calls = 0;
    // The names go in as c, a, b, so any sorting on save or load would show.
    ctrl.SetShader(std::make_shared<TestEffect>(L"c"), [&calls] { ++calls; });
    for (const wchar_t* name : {L"a", L"b"})
        ctrl.AddShader(std::make_shared<TestEffect>(name));
    pugi::xml_document doc;
    pugi::xml_node components = doc.append_child("components");
    ctrl.SaveToData(components);
    const pugi::xml_node element = components.child("CShaderCtrl");
    ASSERT_TRUE(element);
    EXPECT_EQ(XmlText(element),
              "<CShaderCtrl><TestEffect _name=\"c\"/><TestEffect _name=\"a\"/><TestEffect _name=\"b\"/></CShaderCtrl>");

    // Through the reader the object loader uses.
    const CComponentReaderRegistry::Reader* reader = CComponentReaderRegistry::Find(L"CShaderCtrl");
    // The lookup by element name has to find a reader before it can be called on the saved
    // element.
    ASSERT_TRUE(reader);
    const std::unique_ptr<CComponent> loaded = (*reader)(element);
    ASSERT_TRUE(loaded);
    pugi::xml_document again;
    pugi::xml_node againComponents = again.append_child("components");
    loaded->SaveToData(againComponents);
    EXPECT_EQ(XmlText(againComponents), XmlText(components));

    // The callback stays behind.
    auto& reloaded = static_cast<CShaderCtrl&>(*loaded);
    // This effect finishes at once inside AddShader. With the callback carried over, calls would
    // become 1.
    reloaded.AddShader(std::make_shared<TimedEffect>(L"done", 0));
    EXPECT_EQ(calls, 0);
}

TEST(ShaderCtrl, LoadRefusesAnotherElementAndSkipsUnknownEffects)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<CShaderCtrl><TestEffect _name=\"a\"/><Unknown _name=\"b\"/><NShader _name=\"c\"/></CShaderCtrl>"
                                "<CColour/>"));
    {
        CheckCapture checks;
        // The two elements after a do not become effects, yet the load itself succeeds with what
        // is left.
        const std::unique_ptr<CShaderCtrl> loaded = CShaderCtrl::CreateFromData(doc.child("CShaderCtrl"));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(checks.Checks(), 1);  // the effect factory's own report
        EXPECT_TRUE(loaded->HasShaderNamed(L"a"));
        EXPECT_FALSE(loaded->HasShaderNamed(L"b"));
        pugi::xml_document saved;
        pugi::xml_node components = saved.append_child("components");
        // Saving again shows that the skipped elements leave no empty entries behind.
        loaded->SaveToData(components);
        EXPECT_EQ(XmlText(components), "<components><CShaderCtrl><TestEffect _name=\"a\"/></CShaderCtrl></components>");
    }
    CheckCapture checks;
    // A different element name gives null and one failed check, whose text quotes the name
    // comparison.
    EXPECT_FALSE(CShaderCtrl::CreateFromData(doc.child("CColour")));
    EXPECT_EQ(checks.Checks(), 1);
    EXPECT_NE(checks.Text().find("tstring(component_node.name()) == L\"CShaderCtrl\""), std::string::npos);
}

}  // namespace
}  // namespace zav
