// The effects' save elements: each kind writes its attributes in order and comes back the same, a
// restored fade goes on from its time, and an element that names no program is left out alone.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/87.CmdHandlers/Effects/EffectsHost.h"
#include "Code/87.CmdHandlers/Effects/UserShaderFiles.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/AlphaMask/NShader_AlphaMask.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/FadeAlphaTex/NShader_FadeAlphaTex.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ImageTransition/NShader_ImageTransition.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/NShader_UserCustom.h"
#include "Support/LogCapture.h"

namespace zav {
namespace {

using Testing::EffectsHost;

// Keeps document order, so comparing the result with a list checks the order as well as the names.
std::vector<std::string> AttributeNames(const pugi::xml_node& element)
{
    std::vector<std::string> names;
    for (const pugi::xml_attribute& attribute : element.attributes())
        names.emplace_back(attribute.name());
    return names;
}

// The raw format adds no indents or line breaks, and children are printed too, so two elements can
// be compared as plain strings.
std::string Text(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// Each test gets a red sprite s with a mask m over it, and files for a second picture, a rule
// image and a user shader. The files are written before the commands and effects that load them.
class EffectSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.WriteImage("red.png", 64, 16, {255, 0, 0, 255});
        host.WriteImage("blue.png", 64, 16, {0, 0, 255, 255});
        host.WriteImage("green.png", 64, 16, {0, 255, 0, 255});
        // Red rises from 0 at the left edge to 255 at x = 63; in between the division rounds down,
        // so x = 32 gives 129.
        host.WritePng("ramp.png", 64, 16, [](int x, int) {
            return Testing::Rgba{static_cast<std::uint8_t>(x * 255 / 63), 0, 0, 255};
        });
        host.WriteShader("var.frag", Testing::UserShaders::kVar);
        ASSERT_TRUE(host.StartDrawing());
        ASSERT_EQ(host.RunFetched(L"cg s red.png 0 0 0"), CommandResult::success);
        ASSERT_EQ(host.RunFetched(L"mask m ramp.png 0 0 0"), CommandResult::success);
        s = EffectsHost::Obj(L"s");
    }

    EffectsHost host;
    std::shared_ptr<NObj> s;
};

TEST_F(EffectSave, EachKindWritesItsAttributesInOrderAndLoadsBack)
{
    struct Case {
        std::shared_ptr<NShader> effect;
        const char* element;
        std::vector<std::string> attributes;
    };
    // The closing attributes of the three kinds that run for a set time. The alpha mask has no
    // duration and so lists none of them.
    const std::vector<std::string> timed{"duration_ms", "passed_ms", "sync_cmd", "src_script_idx"};
    // Takes the head by value, so appending the tail changes a copy and the shared list stays as
    // it is.
    const auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // All four effects name s as their target but are never set on it, so the loop below updates
    // them by hand.
    const Case cases[] = {
        {NShader_FadeAlphaTex::CreateFadein(s, L"ramp.png", 0.25f, 800, false), "NShader_FadeAlphaTex",
         with({"_name", "_target_name", "alpha_texture_name_in_images", "vague"}, timed)},
        {NShader_ImageTransition::Create(s, L"blue.png", L"ramp.png", 700, false), "NShader_ImageTransition",
         with({"_name", "_target_name", "dest_texture_name_in_images", "alpha_texture_name_in_images"}, timed)},
        {NShader_AlphaMask::Create(s, EffectsHost::Obj(L"m"), 1), "NShader_AlphaMask",
         {"_name", "_target_name", "mask_name", "apply_type"}},
        {NShader_UserCustom::Create(s, L"var.frag", {L"0.5", L"green.png"}, 600, false), "NShader_UserCustom",
         with({"_name", "_target_name", "shader_filename_in_shaders"}, timed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        ASSERT_TRUE(c.effect);
        c.effect->Update(1.0);
        // Moves the time on, so the saved element has some progress to carry. Both steps together
        // are 251 ms, short of the smallest duration of 600, so no effect has ended yet.
        c.effect->Update(250.0);
        pugi::xml_document doc;
        pugi::xml_node parent = doc.append_child("CShaderCtrl");
        ASSERT_TRUE(c.effect->SaveObjToData(parent));
        const pugi::xml_node saved = parent.first_child();
        EXPECT_STREQ(saved.name(), c.element);
        EXPECT_EQ(AttributeNames(saved), c.attributes);

        // Clears what earlier steps logged, so any error line found below comes from the restore.
        host.ClearLog();
        const std::unique_ptr<NShader> restored = NShader::CreateFromData(saved);
        ASSERT_TRUE(restored);
        EXPECT_TRUE(Testing::ErrorLines(host.Log()).empty()) << host.Log();
        // The program is there straight after loading, before the first update.
        EXPECT_TRUE(restored->GetImpl());
        pugi::xml_document again;
        pugi::xml_node again_parent = again.append_child("CShaderCtrl");
        // The target is found again by name.
        restored->Update(0.0);
        // The update by 0 ms before this added no time, so the passed time must be written exactly
        // as it was read.
        ASSERT_TRUE(restored->SaveObjToData(again_parent));
        // Compares the values and the child elements too, where the earlier check covered the
        // attribute names alone.
        EXPECT_EQ(Text(again_parent.first_child()), Text(saved));
    }
    // The user shader's variables come back in order.
    pugi::xml_document doc;
    pugi::xml_node parent = doc.append_child("CShaderCtrl");
    // Index 3 is the user shader's row. Reordering the table would make the static_cast below
    // wrong.
    cases[3].effect->SaveObjToData(parent);
    const std::unique_ptr<NShader> restored = NShader::CreateFromData(parent.first_child());
    ASSERT_TRUE(restored);
    EXPECT_EQ(static_cast<NShader_UserCustom&>(*restored).GetVars(), (std::vector<std::wstring>{L"0.5", L"green.png"}));
}

TEST_F(EffectSave, ARestoredFadeGoesOnFromItsTimeAndLoadsItsRuleImage)
{
    pugi::xml_document doc;
    // Written by hand with 490 of 1000 ms passed, so the outcome does not depend on the code that
    // saves.
    ASSERT_TRUE(doc.load_string("<NShader_FadeAlphaTex _name=\"vn_fadein_alpha\" _target_name=\"s\" "
                                "alpha_texture_name_in_images=\"ramp.png\" vague=\"0.1\" duration_ms=\"1000\" "
                                "passed_ms=\"490\" sync_cmd=\"false\" src_script_idx=\"0\"/>"));
    std::unique_ptr<NShader> restored = NShader::CreateFromData(doc.first_child());
    ASSERT_TRUE(restored);
    // Taken before the effect is moved into the component, which owns it from then on; the pointer
    // is good only while the effect stays there.
    auto* fade = static_cast<NShader_FadeAlphaTex*>(restored.get());
    CShaderCtrl& effects = s->GetAbstractState().GetComponent<CShaderCtrl>();
    ASSERT_TRUE(effects.SetShader(std::move(restored), nullptr));
    host.Step(10.0);
    // 490 + 10 = 500, half of the duration. A fade that started over would stand at 10.
    EXPECT_DOUBLE_EQ(fade->GetPassedMs(), 500.0);
    host.Draw();
    // The rule image is 40 of 255 here, about 0.16, well below the half reached, so the sprite
    // already shows. At x = 50 it is 202, about 0.79, further off than the 0.1 of vague, so that
    // pixel is still background.
    Testing::ExpectRgba(host.Pixel(10, 8), {255, 0, 0, 255});
    Testing::ExpectRgba(host.Pixel(50, 8), host.Pixel(200, 200));
}

TEST_F(EffectSave, AnElementThatNamesNoProgramIsLeftOutAlone)
{
    for (const char* element : {"NShader_FadeAlphaTex", "NShader_ImageTransition", "NShader_AlphaMask"}) {
        SCOPED_TRACE(element);
        pugi::xml_document doc;
        // The bad element comes first and a good one follows, so a reader that stopped at the
        // first failure would return no effects.
        const std::string text = std::string("<CShaderCtrl><") + element +
                                 " _name=\"vn_nothing\" _target_name=\"s\"/>"
                                 "<NShader_UserCustom _name=\"var.frag\" _target_name=\"s\" "
                                 "shader_filename_in_shaders=\"var.frag\"><shader_vars><val val=\"0.5\"/>"
                                 "</shader_vars></NShader_UserCustom></CShaderCtrl>";
        ASSERT_TRUE(doc.load_string(text.c_str()));
        host.ClearLog();
        const std::unique_ptr<CShaderCtrl> ctrl = CShaderCtrl::CreateFromData(doc.first_child());
        // The component itself is still created, although one of its elements could not be
        // restored.
        ASSERT_TRUE(ctrl);
        const std::vector<std::string> errors = Testing::ErrorLines(host.Log());
        // Fatal, because the next line reads the first entry. Exactly one error also means that
        // the good element loaded without complaint.
        ASSERT_EQ(errors.size(), 1u) << host.Log();
        EXPECT_NE(errors[0].find("vn_nothing"), std::string::npos) << errors[0];
        const std::vector<NShader*> active = ctrl->GetActiveShaders();
        ASSERT_EQ(active.size(), 1u);
        // The survivor is the user shader, whose effect name is its file name.
        EXPECT_EQ(active[0]->GetName(), L"var.frag");
    }
}

}  // namespace
}  // namespace zav
