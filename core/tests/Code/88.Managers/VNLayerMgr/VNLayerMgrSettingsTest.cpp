/*
 * Starts the layer manager from settings files written by the tests and follows the values to
 * where they end up: the player's copy in the write directory, the core and system variables, and
 * the screen command run at the start. A test writes the game's file, calls Init and then inspects
 * those places. Init also leaves a completed copy behind, which a later start takes values from,
 * so tests that loop over several files remove it between cases. Saved variables are produced with
 * the engine's own serializer, which keeps the test input in the form the loader expects.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/89.Misc/Helper.h"
#include "Code/88.Managers/VNLayerMgr/LayerGame.h"
#include "Code/88.Managers/VNLayerMgr/SettingsFallback.h"
#include "Support/LogCapture.h"

namespace zav::Testing {
namespace {

// The same eleven names as in kPlayerDefaults, kept narrow here because they are compared with XML
// attributes. A name added to one list belongs in the other too.
const char* const kPlayerVars[] = {
    "vn_sysMasterVolume",  "vn_sysBgmVolume",   "vn_sysSfxVolume",   "vn_sysVoiceVolume",
    "vn_sysMasterVolumeOn", "vn_sysBgmVolumeOn", "vn_sysSfxVolumeOn", "vn_sysVoiceVolumeOn",
    "vn_sysTextSpeed",     "vn_sysAutoSpeed",   "vn_sysAutoWait",
};

// A "vnvar" child as the engine writes it.
std::string VnvarXml(const wchar_t* name, const VNVar& var)
{
    pugi::xml_document doc;
    // SaveObjToData adds its element below the node it is given, so a throwaway parent is needed,
    // and only its first child is printed.
    pugi::xml_node parent = doc.append_child("p");
    EXPECT_TRUE(var.SaveObjToData(parent, name));
    std::ostringstream out;
    // Raw format adds no indentation or line breaks, so several results can be joined and placed
    // inside GameSettings.
    parent.first_child().print(out, "", pugi::format_raw);
    return out.str();
}

pugi::xml_node PlayerVarNode(const pugi::xml_node& gameSettings, const char* name)
{
    // Gives a null node when no variable has that name; it tests as false, which is what the
    // callers check.
    return gameSettings.find_child_by_attribute("vnvar", "name", name);
}

// The reference points into the live variables. An unknown name throws instead of adding an empty
// variable, so a missing one fails the test.
VNVar& UserVar(const wchar_t* name) { return CoreHelper::SysVars().user_vars.getCurValMod().el.at(name); }

// Unlike the event fixture this one does not start the layer, because each test has to write its
// own settings before Init reads them.
class VNLayerMgrSettingsTest : public LayerGameTest {};

TEST_F(VNLayerMgrSettingsTest, FirstStartWritesThePlayersCopyComplete)
{
    WriteSettings("NovelTitle=\"Tale\"");
    ASSERT_TRUE(Init());

    // pugixml nodes are only handles into their document, so this copy must stay alive as long as
    // the nodes taken from it below.
    const pugi::xml_document copy = PlayerCopy();
    const pugi::xml_node settings = Settings(copy);
    EXPECT_STREQ(settings.attribute("Version").value(), CoreHelper::GetCoreVersion().c_str());
    EXPECT_STREQ(settings.attribute("displayFPS").value(), "true");
    EXPECT_STREQ(settings.attribute("displayScript").value(), "false");
    EXPECT_STREQ(settings.attribute("render_fps").value(), "120");
    EXPECT_STREQ(settings.attribute("sysMemoryManagementType").value(), "2");
    EXPECT_STREQ(settings.attribute("tweenMethodDefault").value(), "a12");
    EXPECT_STREQ(settings.attribute("tweenMethodDefaultColour").value(), "a3");
    EXPECT_STREQ(settings.attribute("tweenMethodDefaultCamera").value(), "a3");
    // Without sysProjectFolder the folder takes the title.
    EXPECT_STREQ(settings.attribute("sysProjectFolder").value(), "Tale");
    EXPECT_EQ(CoreHelper::CoreVars().project_folder, L"Tale");

    const pugi::xml_node gameSettings = GameSettings(copy);
    for (const char* name : kPlayerVars)
        EXPECT_TRUE(PlayerVarNode(gameSettings, name)) << name;
    EXPECT_TRUE(PlayerVarNode(gameSettings, "vn_sysTextAutoOn"));
    // Values the settings file never mentioned must also exist in the engine after the start, not
    // just in the written copy.
    EXPECT_DOUBLE_EQ(UserVar(L"vn_sysAutoWait").GetNumber(), 4500.0);
    EXPECT_TRUE(UserVar(L"vn_sysBgmVolumeOn").GetBool());
    EXPECT_EQ(UserVar(L"vn_system_name").range, VNVarRange::SYSTEM_NON_MODIFIABLE);

    // The game's own file stays as it was.
    EXPECT_EQ(game.game.Read("Config/settings.xml")->find("Version"), std::string::npos);
}

// One start per case: the attributes go into the game's file, and the given key is then expected
// in the player's copy with the written text.
struct WrittenCase {
    const char* attributes;
    const char* key;
    const char* written;
};

// Shows the value after interpretation rather than the text that was read. An unknown tween name
// falls back to tweenMethodDefault: "x" becomes a5 when that is a5, and "zz" becomes a12 when it
// is left out. This differs from a missing colour or camera key, which gets a3. In the folder
// name, outer blanks are trimmed and the slash turns into an underscore.
TEST_F(VNLayerMgrSettingsTest, ValuesAreWrittenBackInTheirOwnForm)
{
    const WrittenCase cases[] = {
        {"displayFPS=\"yes\"", "displayFPS", "true"},
        {"displayFPS=\"0\"", "displayFPS", "false"},
        {"displayScript=\"\"", "displayScript", "false"},
        {"tweenMethodDefaultCamera=\"zz\"", "tweenMethodDefaultCamera", "a12"},
        {"tweenMethodDefault=\"a5\" tweenMethodDefaultColour=\"x\"", "tweenMethodDefaultColour", "a5"},
        {"sysProjectFolder=\"Own\" NovelTitle=\"Tale\"", "sysProjectFolder", "Own"},
        // The name the write folder was chosen by.
        {"NovelTitle=\" Night/Day \"", "sysProjectFolder", "Night_Day"},
        {"", "NovelTitle", ""},
    };
    for (const WrittenCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        WriteSettings(c.attributes);
        ASSERT_TRUE(Init());
        const pugi::xml_document copy = PlayerCopy();
        const pugi::xml_attribute attribute = Settings(copy).attribute(c.key);
        // A missing attribute also yields an empty string, so the NovelTitle case needs this check
        // to prove that the key was really written.
        EXPECT_TRUE(attribute);
        EXPECT_STREQ(attribute.value(), c.written);
        // Without this the copy would still hold sysProjectFolder "Own" when the next case leaves
        // that key out and expects Night_Day.
        game.user.Remove("Config/settings.xml");
    }
}

TEST_F(VNLayerMgrSettingsTest, SettingsReachTheEngine)
{
    WriteSettings("displayFPS=\"yes\" displayScript=\"1\" tweenMethodDefaultCamera=\"zz\" "
                  "resourceTransitionDurationDefault=\"120\" createOriginDefaultCenter=\"true\"");
    ASSERT_TRUE(Init());
    SysVars& sys = CoreHelper::SysVars();
    EXPECT_TRUE(CoreHelper::CoreVars().display_fps);
    EXPECT_TRUE(CoreHelper::CoreVars().display_script);
    EXPECT_FLOAT_EQ(CoreHelper::CoreVars().origin_default.x(), 0.5f);
    // "zz" names no tween method, so the camera takes the general default, written as a12 and held
    // by the engine as OutBack.
    EXPECT_EQ(sys.tweenMethodDefaultCamera.getCurVal(), TweenMethod::OutBack);
    EXPECT_EQ(sys.resourceTransitionDuration_ms.getCurVal(), 120);
}

// A refused rate is not replaced by the 120 that a missing key gets: the 59 in force goes both to
// the copy and to the core variables, so the file and the engine agree.
TEST_F(VNLayerMgrSettingsTest, RefusedRenderRateTakesTheTimeManagersRate)
{
    LogCapture log;
    WriteSettings("render_fps=\"0\"");
    ASSERT_TRUE(Init());
    EXPECT_EQ(log.Count("render fps: 0 invalid."), 1);
    // The temporary document lives until the end of this full expression, which is long enough for
    // the comparison; a node kept from it would dangle.
    EXPECT_STREQ(Settings(PlayerCopy()).attribute("render_fps").value(), "59");
    EXPECT_EQ(CoreHelper::CoreVars().render_fps, 59);
}

TEST_F(VNLayerMgrSettingsTest, WithoutTheFullFlagNothingIsWrittenAndLoadedHistoriesStay)
{
    WriteSettings("");
    ASSERT_TRUE(Init());
    // Removing the copy made by the first start lets the later existence check show whether the
    // second load wrote one.
    game.user.Remove("Config/settings.xml");
    SysVars& sys = CoreHelper::SysVars();
    // Deliberately differs from the 1 in the new settings. If the load replaced the current value,
    // it would read on_text_wait afterwards instead of disabled; only the default may change.
    sys.textAutoWaitMethod.setCurVal(TextAutoWaitMethod::disabled);
    WriteSettings("TextAutoWaitMethodDefault=\"1\"", "<vnvar/>");

    EXPECT_TRUE(Layer().LoadSettings(false));
    EXPECT_FALSE(game.user.Exists("Config/settings.xml"));
    EXPECT_EQ(sys.textAutoWaitMethod.getCurVal(), TextAutoWaitMethod::disabled);
    EXPECT_EQ(sys.textAutoWaitMethod.getDefaultVal(), TextAutoWaitMethod::on_text_wait);
}

// A new version of the game reaches a player who played the old one: the keys of the game's make-up
// come from its own file, the player's choices from the copy.
TEST_F(VNLayerMgrSettingsTest, ThePlayersCopyTakesTheGamesMakeUpAndKeepsThePlayersChoices)
{
    LogCapture log;
    // Script, title and size conflict with the copy below, while displayScript, render_fps and
    // cpu_low_usage_mode appear only in the copy. That separates the keys the game decides from
    // those the player keeps.
    WriteSettings("NovelTitle=\"New\" Width=\"320\" Height=\"180\"");
    game.user.Write("Config/settings.xml",
                    "<BrindleNovel><Settings InitialScript=\"old.txt\" CommandFile=\"commands.xml\" lang=\"eng\" "
                    "NovelTitle=\"Old\" Width=\"640\" Height=\"360\" displayScript=\"true\" render_fps=\"30\" "
                    "cpu_low_usage_mode=\"2\" /><GameSettings vn_sysWindowMode=\"2\">" +
                        VnvarXml(L"vn_sysBgmVolume", VNVar(40.0f, VNVarRange::SYSTEM)) +
                        "</GameSettings></BrindleNovel>");
    ASSERT_TRUE(Init());
    EXPECT_EQ(log.Count("settings file '/config/settings.xml': the player's copy held "
                        "InitialScript=\"old.txt\"; the game's own setting InitialScript=\"main.txt\" is used"),
              1)
        << log.Text();
    // Title and size differ as well, yet only the changed InitialScript is reported, so the
    // general wording also occurs just once.
    EXPECT_EQ(log.Count("the player's copy held"), 1) << log.Text();

    const pugi::xml_document copy = PlayerCopy();
    const pugi::xml_node settings = Settings(copy);
    EXPECT_STREQ(settings.attribute("InitialScript").value(), "main.txt");
    EXPECT_STREQ(settings.attribute("NovelTitle").value(), "New");
    EXPECT_STREQ(settings.attribute("Width").value(), "320");
    // A key the game's file leaves out keeps the copy's value.
    EXPECT_STREQ(settings.attribute("displayScript").value(), "true");
    EXPECT_STREQ(settings.attribute("render_fps").value(), "30");
    EXPECT_STREQ(settings.attribute("cpu_low_usage_mode").value(), "2");
    EXPECT_STREQ(GameSettings(copy).attribute("vn_sysWindowMode").value(), "2");
    EXPECT_DOUBLE_EQ(UserVar(L"vn_sysBgmVolume").GetNumber(), 40.0);
    EXPECT_EQ(CoreHelper::CoreVars().render_fps, 30);
}

// The window keys take the two true-words and the two false-words; anything else is off, said once.
TEST_F(VNLayerMgrSettingsTest, WindowKeysTakeOnlyTheirWords)
{
    WriteSettings("");
    const struct {
        const char* value;
        // The answer for an empty value only. Cases such as "1" with this set to true still expect
        // off, which shows that it is no fallback for unknown words.
        bool whenEmpty;
        bool on;
        bool warned;
    } cases[] = {
        {"true", false, true, false}, {"True", false, true, false},  {"false", true, false, false},
        {"False", true, false, false}, {"", true, true, false},      {"", false, false, false},
        {"1", true, false, true},     {"yes", false, false, true},   {"TRUE", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        pugi::xml_document doc;
        pugi::xml_node settings = doc.append_child("Settings");
        settings.append_attribute("UseVSync").set_value(c.value);
        // A new capture for each case keeps the counts below from including warnings of earlier
        // cases.
        LogCapture log;
        EXPECT_EQ(SettingsFallback::WindowSwitch(settings, L"UseVSync", c.whenEmpty), c.on);
        const std::string warning = std::string("settings file '/config/settings.xml': UseVSync=\"") +
                                    c.value + "\" is none of the words this key takes (true or True, false or False); "
                                              "it reads as false";
        EXPECT_EQ(log.Count(warning), c.warned ? 1 : 0) << log.Text();
        // Counts any line naming the key, so a second message in other words would be noticed too.
        EXPECT_EQ(log.Count("UseVSync"), c.warned ? 1 : 0) << log.Text();
    }
}

struct KindCase {
    const wchar_t* name;
    VNVar value;
};

// The flag selects which getter is compared. For switches the number is not looked at, and the
// table merely fills it with zero.
struct PlayerDefault {
    const wchar_t* name;
    bool flag;  // the switches default to on
    double number;
};

const PlayerDefault kPlayerDefaults[] = {
    {L"vn_sysMasterVolume", false, 100.0}, {L"vn_sysBgmVolume", false, 100.0},    {L"vn_sysSfxVolume", false, 100.0},
    {L"vn_sysVoiceVolume", false, 100.0},  {L"vn_sysMasterVolumeOn", true, 0.0}, {L"vn_sysBgmVolumeOn", true, 0.0},
    {L"vn_sysSfxVolumeOn", true, 0.0},     {L"vn_sysVoiceVolumeOn", true, 0.0},  {L"vn_sysTextSpeed", false, 30.0},
    {L"vn_sysAutoSpeed", false, 50.0},     {L"vn_sysAutoWait", false, 4500.0},
};

// Any of the eleven with a wrong kind resets them all, not only the first of each group.
TEST_F(VNLayerMgrSettingsTest, AWrongKindResetsEveryPlayerVariable)
{
    // Covers the mismatches in several directions: text for a number, a number for a switch and a
    // switch for a number, placed at different positions among the eleven.
    const KindCase cases[] = {
        {L"vn_sysMasterVolume", VNVar(std::wstring(L"loud"), VNVarRange::SYSTEM)},
        {L"vn_sysAutoWait", VNVar(std::wstring(L"soon"), VNVarRange::SYSTEM)},
        {L"vn_sysVoiceVolumeOn", VNVar(3.0f, VNVarRange::SYSTEM)},
        {L"vn_sysTextSpeed", VNVar(true, VNVarRange::SYSTEM)},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.name));
        LogCapture log;
        // The valid auto speed of 77 is the probe: after the reset it must read 50, which proves
        // that correctly typed variables are reset along with the wrong one.
        WriteSettings("", VnvarXml(L"vn_sysAutoSpeed", VNVar(77.0f, VNVarRange::SYSTEM)) + VnvarXml(c.name, c.value));
        ASSERT_TRUE(Init());
        // One message stands for the whole reset, not one for each variable.
        EXPECT_EQ(log.Count("vnvars in settings.xml have incorrect types. likely due to update. resetting to "
                            "default values"),
                  1);
        for (const PlayerDefault& d : kPlayerDefaults) {
            SCOPED_TRACE(NHelper::ws2s(d.name));
            const VNVar& var = UserVar(d.name);
            if (d.flag)
                EXPECT_TRUE(var.GetBool());
            else
                EXPECT_DOUBLE_EQ(var.GetNumber(), d.number);
        }
        game.user.Remove("Config/settings.xml");
    }
}

// Only two of the eleven are saved here. The nine missing ones do not count as having a wrong
// kind, so nothing is reset and both saved values survive.
TEST_F(VNLayerMgrSettingsTest, SavedPlayerVariablesOfTheRightKindAreKept)
{
    LogCapture log;
    WriteSettings("", VnvarXml(L"vn_sysAutoSpeed", VNVar(77.0f, VNVarRange::SYSTEM))
                          + VnvarXml(L"vn_sysSfxVolumeOn", VNVar(false, VNVarRange::SYSTEM)));
    ASSERT_TRUE(Init());
    EXPECT_EQ(log.Count("incorrect types"), 0);
    EXPECT_DOUBLE_EQ(UserVar(L"vn_sysAutoSpeed").GetNumber(), 77.0);
    EXPECT_FALSE(UserVar(L"vn_sysSfxVolumeOn").GetBool());
}

struct WindowModeCase {
    const char* gameSettingsAttribute;
    const wchar_t* line;
};

TEST_F(VNLayerMgrSettingsTest, StartUpSizesTheRenderTargetsAndRunsTheScreenCommand)
{
    std::vector<std::wstring> lines;
    // Records the command line instead of changing a screen. The handler refers to the local list,
    // which therefore has to outlive the starts below.
    game.SwapHandler(CCommandMgr::GetInstance().Commands().screen, [&lines](const ParseInfo& info) {
        lines.push_back(info.line);
        return CommandResult::success;
    });
    // A missing, empty or partly numeric mode becomes 1. For "1 extra" the trailing word is
    // dropped with the value, so file text cannot add arguments to the command.
    const WindowModeCase cases[] = {
        {"", L"screen 1"},
        {"vn_sysWindowMode=\"\"", L"screen 1"},
        {"vn_sysWindowMode=\"3\"", L"screen 3"},
        // Only a whole number may reach the command line.
        {"vn_sysWindowMode=\"1 extra\"", L"screen 1"},
    };
    for (const WindowModeCase& c : cases) {
        SCOPED_TRACE(c.gameSettingsAttribute);
        // Both records are emptied so that the expected count of one applies to this start alone.
        lines.clear();
        game.app.resolutions.clear();
        // Written directly because WriteSettings can only fill the content of GameSettings, while
        // the window mode is an attribute of that element.
        game.game.Write("Config/settings.xml",
                        std::string("<BrindleNovel><Settings InitialScript=\"main.txt\" Width=\"320\" Height=\"180\"/>"
                                    "<GameSettings ")
                            + c.gameSettingsAttribute + "/></BrindleNovel>");
        game.user.Remove("Config/settings.xml");
        // WriteSettings does this itself; after a direct write it has to be done here, or a cached
        // file from the previous case could be read.
        NHelperXML::ResetFileCachesForTests();
        ASSERT_TRUE(Init());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
        ASSERT_EQ(game.app.resolutions.size(), 1u);
        EXPECT_EQ(game.app.resolutions[0], CoreMath::Vector2i(320, 180));
    }
}

TEST_F(VNLayerMgrSettingsTest, ARefusedRenderSizeStopsTheStart)
{
    WriteSettings("");
    // The app's answer to the size request decides the start: when it refuses, Init itself returns
    // false.
    game.app.resolutionAnswer = false;
    EXPECT_FALSE(Init());
}

TEST_F(VNLayerMgrSettingsTest, OtherHostsNeitherSizeNorRunTheScreenCommand)
{
    int screens = 0;
    game.SwapHandler(CCommandMgr::GetInstance().Commands().screen, [&screens](const ParseInfo&) {
        ++screens;
        return CommandResult::success;
    });
    // Set before Init, since the start looks at the app type when it decides about sizing and the
    // screen command.
    CoreHelper::CoreVars().app_type = 4;
    WriteSettings("");
    ASSERT_TRUE(Init());
    EXPECT_EQ(screens, 0);
    EXPECT_TRUE(game.app.resolutions.empty());
    // The initial script is loaded all the same and ready to be read, not yet stopped at its first
    // wait.
    EXPECT_EQ(game.Main().getParserState(), ParserState::PARSE_CONT);
}

TEST_F(VNLayerMgrSettingsTest, AMissingInitialScriptFailsTheStart)
{
    // WriteSettings always names main.txt, so the file is written by hand here; none.txt is never
    // created.
    game.game.Write("Config/settings.xml", "<BrindleNovel><Settings InitialScript=\"none.txt\"/></BrindleNovel>");
    NHelperXML::ResetFileCachesForTests();
    EXPECT_FALSE(Init());
}

}  // namespace
}  // namespace zav::Testing
