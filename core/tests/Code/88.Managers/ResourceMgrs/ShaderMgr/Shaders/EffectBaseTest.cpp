// The effect base: its target by reference and by name, its save form and the restore dispatch.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "Code/88.Managers/ObjMgr/SceneFixture.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Support/CheckCapture.h"
#include "Support/TestEffect.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::Probe;
using Testing::SceneFixture;

// Opens the protected name to the test, so an object can change its name after an effect has taken
// it as target.
class RenamableProbe : public Probe {
public:
    using Probe::Probe;
    void Rename(const std::wstring& name) { _name.setCurVal(name); }
};

class EffectBase : public ::testing::Test {
protected:
    EffectBase() { scene.lines.SetLine(1); }

    // Writes just the base attributes into a new element. The returned node is a handle into doc,
    // so the caller's document must outlive it.
    static pugi::xml_node SavedBase(const NShader& effect, pugi::xml_document& doc)
    {
        pugi::xml_node element = doc.append_child("effect");
        effect.SaveBaseData(element);
        return element;
    }

    SceneFixture scene;
};

TEST_F(EffectBase, SavesTheTargetsNameAsItIsAtSaveTime)
{
    auto hero = scene.Add<RenamableProbe>(L"hero");
    ASSERT_TRUE(hero);
    NShader effect(L"vn_alphaMask");
    effect.SetTarget(hero);
    // Renamed after SetTarget, so a name copied at that moment would be saved as "hero" and fail
    // the check below.
    hero->Rename(L"villain");

    pugi::xml_document doc;
    const pugi::xml_node element = SavedBase(effect, doc);
    EXPECT_STREQ(element.attribute("_name").value(), "vn_alphaMask");
    EXPECT_STREQ(element.attribute("_target_name").value(), "villain");

    // without a target only the name is written
    pugi::xml_document bare;
    // The temporary effect may die at the end of this statement, since the element belongs to the
    // document.
    EXPECT_FALSE(SavedBase(NShader(L"vn_alphaMask"), bare).attribute("_target_name"));
}

TEST_F(EffectBase, AFreedTargetIsForgottenAndALaterObjectOfItsNameTakesItsPlace)
{
    NShader effect(L"fx");
    {
        // Not added to the scene, so this is the sole owner: the object is freed at the closing
        // brace unless the effect kept it alive.
        auto hero = std::make_shared<Probe>(L"hero");
        effect.SetTarget(hero);
        EXPECT_EQ(effect.getTargetObj(), hero);
    }
    EXPECT_FALSE(effect.getTargetObj());
    // The name outlives the object and is what a later update searches by.
    EXPECT_EQ(effect.GetTargetName(), L"hero");

    {
        CheckCapture checks;
        // With the object gone and none of that name in the scene, the update fails and reports it
        // once.
        EXPECT_FALSE(effect.Update(16.0));
        EXPECT_EQ(checks.Checks(), 1);
    }
    // A failed search must not clear the name, or the object added next could never be found.
    EXPECT_EQ(effect.GetTargetName(), L"hero");

    auto again = scene.Add(L"hero");
    ASSERT_TRUE(again);
    CheckCapture checks;
    // No SetTarget call comes before this: the update itself finds the new object by name and
    // stores it.
    EXPECT_TRUE(effect.Update(16.0));
    EXPECT_EQ(effect.getTargetObj(), again);
    EXPECT_EQ(checks.Checks(), 0);
}

// An effect that never had a target is a valid case, unlike one whose named target is missing, so
// the update succeeds without a report.
TEST_F(EffectBase, WithoutATargetNameUpdatesWithoutALookup)
{
    NShader effect(L"fx");
    CheckCapture checks;
    EXPECT_TRUE(effect.Update(16.0));
    EXPECT_FALSE(effect.getTargetObj());
    EXPECT_EQ(checks.Checks(), 0);
}

TEST_F(EffectBase, GetImplWithoutAProgramFailsTheCheck)
{
    NShader effect(L"fx");
    CheckCapture checks;
    // The missing program is reported and an empty pointer returned, so a caller still has to
    // check the result.
    EXPECT_FALSE(effect.GetImpl());
    EXPECT_EQ(checks.Checks(), 1);
}

TEST_F(EffectBase, APlainEffectIsWrittenEmptyAndRestoresToNothing)
{
    auto hero = scene.Add(L"hero");
    NShader plain(L"NShader_NineCGImpl");
    plain.SetTarget(hero);
    pugi::xml_document doc;
    pugi::xml_node parent = doc.append_child("CShaderCtrl");
    // Saving counts as a success although the element carries neither the name nor the target that
    // are set here.
    ASSERT_TRUE(plain.SaveObjToData(parent));
    const pugi::xml_node element = parent.first_child();
    EXPECT_STREQ(element.name(), "NShader");
    EXPECT_FALSE(element.first_attribute());

    CheckCapture checks;
    // The bare "NShader" element gives nothing and stays silent, whereas an unknown element name
    // in the next test fails a check.
    EXPECT_FALSE(NShader::CreateFromData(element));
    EXPECT_EQ(checks.Checks(), 0);
}

TEST_F(EffectBase, RestoreDispatchesByElementName)
{
    pugi::xml_document doc;
    // pugixml accepts several top-level elements in one text, so each one can be fetched from the
    // document by its name.
    ASSERT_TRUE(doc.load_string("<TestEffect _name=\"fx\" _target_name=\"hero\"/>"
                                "<NShader_Unregistered _name=\"vn_alphaMask\"/>"
                                "<Unknown _name=\"fx\"/>"));
    {
        CheckCapture checks;
        const std::unique_ptr<NShader> restored = NShader::CreateFromData(doc.child("TestEffect"));
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->GetName(), L"fx");
        EXPECT_EQ(restored->GetTargetName(), L"hero");
        // Restoring reads the target's name but does not search for the object. The scene has no
        // "hero", and still no check fails.
        EXPECT_FALSE(restored->getTargetObj());
        EXPECT_EQ(checks.Checks(), 0);
    }
    // a kind whose reader is not registered is as unknown as any other name
    for (const char* name : {"NShader_Unregistered", "Unknown"}) {
        SCOPED_TRACE(name);
        // A new capture for each name, so each must cause its own single report.
        CheckCapture checks;
        EXPECT_FALSE(NShader::CreateFromData(doc.child(name)));
        EXPECT_EQ(checks.Checks(), 1);
    }
}

}  // namespace
}  // namespace zav
