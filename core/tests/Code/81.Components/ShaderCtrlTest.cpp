/*
 * Builds shader lists, then checks them through name lookup, the list of active entries, cloning
 * and an XML round trip. The tests fill a list with AddShader and read it back through
 * HasShaderNamed, GetActiveShaders or the text that SaveToData writes. Refusals and skipped
 * entries are seen through a CheckCapture, which must be alive before the call whose report it
 * counts. The active list is tested on the GL fixture, the rest without one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/81.Components/ShaderCtrl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_AbstractImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Support/CheckCapture.h"
#include "Support/GlContext.h"
#include "Support/TestEffect.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::TestEffect;

// Raw format writes no indentation or line breaks, so a whole element can be compared with one
// string literal.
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
    ASSERT_TRUE(ctrl.AddShader(std::make_shared<NShader>(L"vn_fadein_alpha")));
    EXPECT_TRUE(ctrl.HasShaderNamed(L"vn_fadein_alpha"));
    // The lookup is case-sensitive, and a prefix of a stored name is no match.
    EXPECT_FALSE(ctrl.HasShaderNamed(L"vn_fadein_Alpha"));
    EXPECT_FALSE(ctrl.HasShaderNamed(L"vn_fadein"));
    ctrl.ClearShaders();
    EXPECT_FALSE(ctrl.HasShaderNamed(L"vn_fadein_alpha"));
}

class ShaderCtrlGlTest : public Test::GlTest {};

TEST_F(ShaderCtrlGlTest, TheActiveShadersAreThoseWithAProgramInListOrder)
{
    CShaderCtrl ctrl;
    const auto program = std::make_shared<NShader_AbstractImpl>(L"program");
    auto first = std::make_shared<NShader>(L"first", program);
    auto bare = std::make_shared<NShader>(L"bare");
    auto last = std::make_shared<NShader>(L"last", program);
    // The entry without a program sits in the middle, so the result shows that it is skipped and
    // does not end the walk.
    for (const auto& effect : {first, bare, last})
        ctrl.AddShader(effect);
    CheckCapture capture;
    EXPECT_EQ(ctrl.GetActiveShaders(), (std::vector<NShader*>{first.get(), last.get()}));
    // The skipped entry is not silent: it costs one failed check, while the two with a program add
    // none.
    EXPECT_EQ(capture.Count("FAILED CHECK: _shaderfile"), 1) << capture.Text();
}

TEST(ShaderCtrl, EmptyShaderIsRefusedWithTheError)
{
    CShaderCtrl ctrl;
    // An entry is already present, so the test can show that a refused null leaves the list as it
    // was.
    ctrl.AddShader(std::make_shared<NShader>(L"keep"));
    CheckCapture log;
    EXPECT_FALSE(ctrl.AddShader(nullptr));
    EXPECT_EQ(log.Count("[SetShader] shader is null! shader likely has invalid syntax"), 1);
    EXPECT_TRUE(ctrl.HasShaderNamed(L"keep"));
}

TEST(ShaderCtrl, CloneSharesTheEffectsButNotTheList)
{
    CShaderCtrl ctrl;
    auto shared = std::make_shared<NShader>(L"fade");
    ctrl.AddShader(shared);
    const std::unique_ptr<CComponent> copy = ctrl.Clone();
    auto& cloned = static_cast<CShaderCtrl&>(*copy);
    // The three owners are this variable, the original's list and the clone's list. A clone that
    // copied the effect itself would leave the count at 2.
    EXPECT_EQ(shared.use_count(), 3);
    EXPECT_TRUE(cloned.HasShaderNamed(L"fade"));
    ctrl.ClearShaders();
    EXPECT_TRUE(cloned.HasShaderNamed(L"fade"));
}

TEST(ShaderCtrl, SaveAndLoadKeepTheEffectsInOrder)
{
    CShaderCtrl ctrl;
    // The names are out of alphabetical order, so sorting on save or load would show.
    for (const wchar_t* name : {L"c", L"a", L"b"})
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
    ASSERT_TRUE(reader);
    const std::unique_ptr<CComponent> loaded = (*reader)(element);
    ASSERT_TRUE(loaded);
    pugi::xml_document again;
    pugi::xml_node againComponents = again.append_child("components");
    loaded->SaveToData(againComponents);
    // Comparing the second save with the first covers names, types and order at once.
    EXPECT_EQ(XmlText(againComponents), XmlText(components));
}

TEST(ShaderCtrl, LoadRefusesAnotherElementAndSkipsUnknownEffects)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<CShaderCtrl><TestEffect _name=\"a\"/><Unknown _name=\"b\"/></CShaderCtrl>"
                                "<CColour/>"));
    {
        CheckCapture checks;
        const std::unique_ptr<CShaderCtrl> loaded = CShaderCtrl::CreateFromData(doc.child("CShaderCtrl"));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(checks.Checks(), 1);  // the effect factory's own report
        EXPECT_TRUE(loaded->HasShaderNamed(L"a"));
        EXPECT_FALSE(loaded->HasShaderNamed(L"b"));
        // Saving again shows that the unknown effect was dropped on load and left no placeholder
        // behind.
        pugi::xml_document saved;
        pugi::xml_node components = saved.append_child("components");
        loaded->SaveToData(components);
        EXPECT_EQ(XmlText(components), "<components><CShaderCtrl><TestEffect _name=\"a\"/></CShaderCtrl></components>");
    }
    CheckCapture checks;
    EXPECT_FALSE(CShaderCtrl::CreateFromData(doc.child("CColour")));
    EXPECT_EQ(checks.Checks(), 1);
    EXPECT_NE(checks.Text().find("tstring(component_node.name()) == L\"CShaderCtrl\""), std::string::npos);
}

}  // namespace
}  // namespace zav
