// The 3D commands in the script host: model, sky, light, lightMode and lightApply, what each
// creates, replaces, refuses and keeps.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "CmdHandlerEntitiesHost.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Lights/NLight.h"
#include "Code/80.Obj/Model/NModel.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Support/GlbFiles.h"

namespace zav {
namespace {

using Testing::EntitiesHost;

// Converts character by character, which is right for plain ASCII only; it serves to name the
// script line in failure messages.
std::string Narrow(const wchar_t* text) { return std::string(text, text + std::wcslen(text)); }

// The player, so that a GL context is current for the model programs.
class Host3d : public EntitiesHost {
public:
    // The options are built before the base class exists, which is why Player has to be static.
    // The files are written here, before any test starts the host.
    explicit Host3d(bool playMode = true) : EntitiesHost(Player(playMode))
    {
        WriteFile("Data/Models/cube.glb", Testing::CubeGlb({1.0f, 0.5f, 0.0f, 1.0f}));
        // A file whose only mesh names a buffer view past its buffer.
        Testing::GltfBuilder damaged;
        damaged.Mesh({{"POSITION", damaged.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3")}});
        // The positions take 9 floats, 36 bytes, so a view of 4000 bytes reaches far past the
        // buffer. The file itself can be fetched; building a model from it fails.
        damaged.json["bufferViews"][0]["byteLength"] = 4000;
        damaged.Scene({damaged.Node({{"mesh", 0}})});
        WriteFile("Data/Models/broken.glb", damaged.Glb());
    }
    static Options Player(bool playMode)
    {
        Options options;
        options.appType = 1;
        options.playMode = playMode;
        return options;
    }
    // The name must belong to an existing model: the object is dereferenced and cast without a
    // test.
    static bool LightApply(const wchar_t* name)
    {
        return static_cast<NModel&>(*Obj(name)).GetState()._light_apply;
    }
};

TEST(CmdHandler3d, ModelPlacesItsObjectAndKeepsAnOlderOneWhenTheFileGivesNone)
{
    Host3d host;
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.RunFetched(L"model t cube.glb 10.7 -0.5 3"), CommandResult::success);
    const auto model = EntitiesHost::Obj(L"t");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->getNType(), NType::model);
    // Positions are rounded down, not cut off: 10.7 becomes 10 and -0.5 becomes -1, where cutting
    // would give 0.
    EXPECT_FLOAT_EQ(EntitiesHost::Transform(*model).GetCreateOriginPos().x(), 10.0f);
    EXPECT_FLOAT_EQ(EntitiesHost::Transform(*model).GetCreateOriginPos().y(), -1.0f);
    EXPECT_FLOAT_EQ(EntitiesHost::Transform(*model).GetR(), 3.0f);
    EXPECT_FLOAT_EQ(EntitiesHost::Alpha(*model), 255.0f);

    // Three ways to fail, each with its own result: a file that loads but gives no model, a file
    // that can't be loaded, and a number that can't be read. After each, "t" must still be the
    // very same object.
    const struct {
        const wchar_t* line;
        CommandResult result;
        const char* logged;
    } rows[] = {
        {L"model t broken.glb 0 0 0", CommandResult::failure_no_error, "could not create model"},
        {L"model t cube.gltf 0 0 0", CommandResult::failure_error_handled, "failed to load"},
        {L"model t cube.glb x 0 0", CommandResult::error_invalid_input, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.line));
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(row.line), row.result);
        if (row.logged) {
            EXPECT_EQ(host.LogCount(row.logged), 1) << host.Log();
        }
        EXPECT_EQ(EntitiesHost::Obj(L"t"), model);
    }

    // A name held by a cg: refused before the file is fetched.
    ASSERT_EQ(host.RunFetched(L"cg pic img.png 0 0 1"), CommandResult::success);
    host.ClearLog();
    // Run is used without fetching, and the file doesn't exist. With no "failed to load" in the
    // log, the refusal must come from the name alone.
    EXPECT_EQ(host.Run(L"model pic missing.glb 0 0 0"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("failed to load"), 0) << host.Log();

    ASSERT_EQ(host.RunFetched(L"model0 u cube.glb 0 0 0"), CommandResult::success);
    // The 0 form of the command creates the object with alpha 0, where the plain form gives 255.
    EXPECT_FLOAT_EQ(EntitiesHost::Alpha(*EntitiesHost::Obj(L"u")), 0.0f);
    // Both models share the one buffer of the file.
    EXPECT_EQ(static_cast<NModel&>(*EntitiesHost::Obj(L"u")).ModelBuffer(),
              static_cast<NModel&>(*model).ModelBuffer());
}

TEST(CmdHandler3d, TheHeadlessHostMakesNoModel)
{
    EntitiesHost host;
    host.WriteFile("Data/Models/cube.glb", Testing::CubeGlb({1.0f, 1.0f, 1.0f, 1.0f}));
    ASSERT_TRUE(host.StartEmpty());
    // The file exists and is valid, so the failure comes from the host, which unlike Host3d isn't
    // started as the player.
    EXPECT_EQ(host.RunFetched(L"model t cube.glb 0 0 0"), CommandResult::failure_no_error);
    EXPECT_EQ(host.LogCount("could not create model"), 1) << host.Log();
}

TEST(CmdHandler3d, SkyReplacesTheSkyBoxAndKeepsItWhenAFaceDoesNotFit)
{
    Host3d host;
    host.WriteImage("a.png", 4, 4);
    host.WriteImage("big.png", 8, 8);
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.RunFetched(L"sky a.png a.png a.png a.png a.png a.png"), CommandResult::success);
    const auto first = CObjHelper::getObjWithNType(NType::sysSkybox);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getName(), L"vn_skybox");
    ASSERT_EQ(host.RunFetched(L"sky a.png a.png a.png a.png a.png a.png"), CommandResult::success);
    const auto second = CObjHelper::getObjWithNType(NType::sysSkybox);
    EXPECT_NE(second, first);
    // The new sky box takes the place of the old one; two commands don't leave two of them.
    EXPECT_EQ(CObjHelper::getObjsWithNType(NType::sysSkybox).size(), 1u);

    host.ClearLog();
    // Five faces are 4x4 and the last is 8x8. The refusal must come before the old sky box is
    // removed, so that the scene is not left without one.
    EXPECT_EQ(host.RunFetched(L"sky a.png a.png a.png a.png a.png big.png"), CommandResult::failure_no_error);
    EXPECT_EQ(host.LogCount("[TextureCube] texture sizes are not equal"), 1) << host.Log();
    EXPECT_EQ(CObjHelper::getObjWithNType(NType::sysSkybox), second);

    ASSERT_EQ(host.RunFetched(L"sky0 a.png a.png a.png a.png a.png a.png"), CommandResult::success);
    EXPECT_FLOAT_EQ(EntitiesHost::Alpha(*CObjHelper::getObjWithNType(NType::sysSkybox)), 0.0f);

    // Six or eight tokens are not the command.
    for (const wchar_t* line : {L"sky a.png a.png a.png a.png a.png", L"sky a.png a.png a.png a.png a.png a.png a.png"}) {
        SCOPED_TRACE(Narrow(line));
        EXPECT_NE(host.Run(line), CommandResult::success);
    }
}

TEST(CmdHandler3d, LightsStopAtTwelveNewNamesWhileAnExistingNameIsReplaced)
{
    Host3d host;
    ASSERT_TRUE(host.StartEmpty());
    // Fills the scene up to the limit, so that the next new name is one too many.
    for (int i = 0; i < NLight::g_max_lights; ++i)
        ASSERT_EQ(host.Run(L"light l" + std::to_wstring(i) + L" 10 20 1"), CommandResult::success);
    host.ClearLog();
    EXPECT_EQ(host.Run(L"light extra 0 0 1"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("cannot create more than 12 lights"), 1) << host.Log();
    EXPECT_FALSE(EntitiesHost::Obj(L"extra"));

    const auto old = EntitiesHost::Obj(L"l3");
    // At the limit this still works, because replacing doesn't raise the count: the object is new,
    // but there are still 12 lights.
    EXPECT_EQ(host.Run(L"light l3 100 200 2"), CommandResult::success);
    const auto replaced = EntitiesHost::Obj(L"l3");
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced, old);
    EXPECT_FLOAT_EQ(EntitiesHost::Transform(*replaced).GetCreateOriginPos().x(), 100.0f);
    EXPECT_FLOAT_EQ(EntitiesHost::Transform(*replaced).GetR(), 2.0f);
    EXPECT_EQ(CObjHelper::getObjsWithNType(NType::light).size(), 12u);

    EXPECT_EQ(host.Run(L"light0 l5 100 100 1"), CommandResult::success);
    EXPECT_FLOAT_EQ(EntitiesHost::Alpha(*EntitiesHost::Obj(L"l5")), 0.0f);
    // The last number is missing here, while the line below has all its values but one that isn't
    // a number; only the latter is asserted as invalid input.
    EXPECT_NE(host.Run(L"light lamp 100 100"), CommandResult::success);
    EXPECT_EQ(host.Run(L"light l1 x 100 1"), CommandResult::error_invalid_input);
}

TEST(CmdHandler3d, LightModeAndLightApplyFollowTheScriptLines)
{
    Host3d host;
    // The long wait at the end keeps the script from finishing while the test looks at the state
    // and runs lines of its own.
    ASSERT_TRUE(host.Start("model hero cube.glb 0 0 0\n"
                           "model villain cube.glb 0 0 0\n"
                           "lightMode 1.9\n"
                           "lightApply hero, villain false\n"
                           "wait 100000\n"));
    // The models have to be fetched first, so the number of steps isn't fixed. Once the second one
    // exists, ten more steps are enough for the two light lines.
    ASSERT_TRUE(host.StepUntil([] { return Host3d::Obj(L"villain") != nullptr; }));
    host.Steps(10);
    // The value 1.9 is cut to 1.
    EXPECT_EQ(host.Sys().light_mode.getCurVal(), 1);
    EXPECT_FALSE(Host3d::LightApply(L"hero"));
    EXPECT_FALSE(Host3d::LightApply(L"villain"));

    // The names form one list separated by commas, and the last word is the switch for all of
    // them.
    EXPECT_EQ(host.Run(L"lightApply hero, villain true"), CommandResult::success);
    EXPECT_TRUE(Host3d::LightApply(L"hero"));
    EXPECT_TRUE(Host3d::LightApply(L"villain"));
    EXPECT_EQ(host.Run(L"lightApply hero maybe"), CommandResult::error_invalid_input);
    EXPECT_EQ(host.Run(L"lightMode on"), CommandResult::error_invalid_input);
}

// In the editor each line keeps its own records: going back to an earlier line brings back that
// line's light_mode and light switches.
TEST(CmdHandler3d, GoingBackToAnEarlierLineRestoresTheLightSettings)
{
    Host3d host(false);
    ASSERT_TRUE(host.StartEmpty());
    Parser& main = *host.Main();
    // The line number is set by hand, so each command run after it is recorded as belonging to
    // that line.
    main.readlineno = 1;
    ASSERT_EQ(host.RunFetched(L"model hero cube.glb 0 0 0"), CommandResult::success);
    EXPECT_EQ(host.Run(L"lightMode 0"), CommandResult::success);
    main.readlineno = 3;
    EXPECT_EQ(host.Run(L"lightMode 1"), CommandResult::success);
    EXPECT_EQ(host.Run(L"lightApply hero false"), CommandResult::success);
    // The settings are checked after a step, and the same is done once the line number has gone
    // back.
    host.Step();
    EXPECT_EQ(host.Sys().light_mode.getCurVal(), 1);
    EXPECT_FALSE(Host3d::LightApply(L"hero"));

    main.readlineno = 2;
    host.Step();
    EXPECT_EQ(host.Sys().light_mode.getCurVal(), 0);
    EXPECT_TRUE(Host3d::LightApply(L"hero"));
}

}  // namespace
}  // namespace zav
