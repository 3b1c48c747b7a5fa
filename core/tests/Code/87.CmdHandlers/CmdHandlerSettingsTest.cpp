// The engine-setting commands run from real scripts: switches, vsync, render and update rates with
// the settings file, distance filters, breakpoint and the commands accepted without effect.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::ScriptHost;
using Filter = SysVars::DistanceFilterObj;

// The result of the main script's last line.
CommandResult LastResult(ScriptHost& host)
{
    // Without a main script there is no last line to ask, so an error code stands in and a test
    // that expects another result fails instead of dereferencing null.
    return host.Main() ? host.Main()->_previous_command_result.getCurVal() : CommandResult::error_invalid_source_parser;
}

// Changes only the play mode; the other options keep the defaults a plain host is built with.
ScriptHost::Options PlayMode(bool on)
{
    ScriptHost::Options options;
    options.playMode = on;
    return options;
}

// Starts the host on the script and reads it in one step.
bool RunScript(ScriptHost& host, std::string_view script)
{
    // A false return goes to the caller's ASSERT_TRUE, which ends the test before it inspects a
    // host that never started. One step is enough for the multi-line scripts used here.
    if (!host.Start(script))
        return false;
    host.Step();
    return true;
}

// An attribute of "Settings" as the player's settings file now holds it.
std::wstring Setting(std::wstring_view attribute)
{
    // Reads the settings node rather than a core variable, so a value that was applied but not
    // stored shows up as a difference. An attribute that was never written comes back as an empty
    // string, which the cpu_low_usage_mode cases rely on.
    return NHelperXML::attributeText(NHelperXML::getConfigSettings().node, attribute);
}

// A render frame falls due once the render period has passed since the last one.
void ExpectRenderPeriod(ScriptHost& host, double periodMs)
{
    // Brackets the period from both sides, counting from a frame recorded now. For 30 fps the
    // period is 33.33 ms: no frame may be due at 33.23 ms and one must be due at 33.43 ms. The 0.1
    // ms margin is narrow enough to tell 45 fps (22.22 ms) from 45.9 fps (21.79 ms). The host's
    // clock ends up 0.1 ms past the period.
    CTimeMgr& time = CTimeMgr::GetInstance();
    time.AddRenderFrame();
    host.Clock().AdvanceMs(periodMs - 0.1);
    EXPECT_FALSE(time.IsRenderDue()) << "period shorter than " << periodMs;
    host.Clock().AdvanceMs(0.2);
    EXPECT_TRUE(time.IsRenderDue()) << "period longer than " << periodMs;
}

// The transform is added in the state's constructor, so a Placed object has one as soon as its
// state exists. The distance filter commands accept no object without it.
class sPlaced : public NState_Abstract {
public:
    sPlaced() { AddComponent<CTransform>(); }
};

// A scene object with a position.
class Placed : public StateObj<sPlaced> {
public:
    explicit Placed(const std::wstring& name) : StateObj<sPlaced>(NType::cg, name) {}
};

// Adds no component, which makes an object that can be found by name and still fails the transform
// check.
class sBare : public NState_Abstract {};

// A scene object without a transform.
class Bare : public StateObj<sBare> {
public:
    explicit Bare(const std::wstring& name) : StateObj<sBare>(NType::empty, name) {}
};

TEST(SettingsCommands, SwitchesWriteTheirSystemVariable)
{
    struct Case {
        const char* script;
        // A pointer to member names the variable without needing a host, so the table can be built
        // once and applied to each case's own host.
        LineTrackVar<bool> SysVars::*variable;
        bool expected;
        CommandResult result;
    };
    // The script with false followed by true shows that true is really written, since allow_render
    // already starts as true and a single "allowRender true" would prove nothing.
    const Case cases[] = {
        {"allowRender false\n", &SysVars::allow_render, false, CommandResult::success},
        {"allowRender false\nallowRender true\n", &SysVars::allow_render, true, CommandResult::success},
        {"objectDepthTest false\n", &SysVars::use_depth_test, false, CommandResult::success},
        {"objectSortByCameraZ true\n", &SysVars::object_sort_by_camera_z, true, CommandResult::success},
        {"update_fps_max_mode true\n", &SysVars::update_fps_max_mode, true, CommandResult::success},
        {"errorOnNoCommandMatch false\n", &SysVars::errorOnNoCommandMatch, false, CommandResult::success},
        // Only the exact words count; the variable keeps its default.
        {"allowRender yes\n", &SysVars::allow_render, true, CommandResult::error_invalid_input},
        {"objectDepthTest False\n", &SysVars::use_depth_test, true, CommandResult::error_invalid_input},
        {"update_fps_max_mode 1\n", &SysVars::update_fps_max_mode, false, CommandResult::error_invalid_input},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case gets a new host so that variables start from their defaults. Otherwise
        // "objectDepthTest False" would find the false left by the earlier "objectDepthTest false"
        // and not the expected true.
        ScriptHost host;
        ASSERT_TRUE(RunScript(host, c.script));
        EXPECT_EQ(LastResult(host), c.result);
        // The parentheses are required: a member call binds tighter than .*, so without them
        // getCurVal would be looked up on the pointer to member.
        EXPECT_EQ((host.Sys().*c.variable).getCurVal(), c.expected);
    }
    ScriptHost host;
    // Pins the whole message for a bad switch: the offending token, its position counted with the
    // command itself as word 0, and the full line.
    ASSERT_TRUE(RunScript(host, "allowRender yes\n"));
    EXPECT_EQ(host.LogCount("Command: allowRender error. invalid tokens: 'yes' (word 1) should be true or false: "
                            "allowRender yes"),
              1)
        << host.Log();
}

TEST(SettingsCommands, ErrorOnNoCommandMatchDecidesWhetherAnUnmatchedLineIsAnError)
{
    struct Case {
        const char* script;
        CommandResult result;
        const char* logged;
    };
    // The first script shows that unmatched lines are errors by default. With the switch off the
    // same line counts as success and is logged as a warning, and the third script shows that the
    // switch can be turned back on.
    const Case cases[] = {
        {"asdf\n", CommandResult::error_unmatched_line, "(error) unknown command 'asdf'"},
        {"errorOnNoCommandMatch false\nasdf\n", CommandResult::success, "(warning) unknown command 'asdf'"},
        {"errorOnNoCommandMatch false\nerrorOnNoCommandMatch true\nasdf\n", CommandResult::error_unmatched_line,
         "(error) unknown command 'asdf'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptHost host;
        ASSERT_TRUE(RunScript(host, c.script));
        EXPECT_EQ(LastResult(host), c.result);
        EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
    }
}

TEST(SettingsCommands, RenderFpsSetsThePeriodAndWritesTheSettingsOnlyForAPositiveRate)
{
    struct Case {
        const char* script;
        CommandResult result;
        // The rate in the core variables and the settings file; 50 is the one set before.
        int32_t rate;
        const wchar_t* stored;
        double periodMs;
        const char* error;
    };
    // Every script sets 50 first, so a refused rate can be told from the untouched default of 120
    // and must leave the period at 1000 / 50 = 20 ms. A fraction is cut off, not rounded: 45.9
    // gives 45. Note the two kinds of refusal: 0 and -1 are read as numbers and rejected with
    // their own log line, while "fast" is not a number and gives error_invalid_input.
    const Case cases[] = {
        {"render_fps 50\nrender_fps 30\n", CommandResult::success, 30, L"30", 1000.0 / 30.0, nullptr},
        {"render_fps 50\nrender_fps 45.9\n", CommandResult::success, 45, L"45", 1000.0 / 45.0, nullptr},
        {"render_fps 50\nrender_fps 0\n", CommandResult::failure_error_handled, 50, L"50", 20.0,
         "(error) render fps: 0 invalid."},
        {"render_fps 50\nrender_fps -1\n", CommandResult::failure_error_handled, 50, L"50", 20.0,
         "(error) render fps: -1 invalid."},
        {"render_fps 50\nrender_fps fast\n", CommandResult::error_invalid_input, 50, L"50", 20.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptHost host;
        ASSERT_TRUE(RunScript(host, c.script));
        EXPECT_EQ(LastResult(host), c.result);
        EXPECT_EQ(host.Core().render_fps, c.rate);
        EXPECT_EQ(Setting(L"render_fps"), c.stored);
        // Comes after the checks on the stored values because it records a frame and moves the
        // host's clock.
        ExpectRenderPeriod(host, c.periodMs);
        if (c.error) {
            EXPECT_EQ(host.LogCount(c.error), 1) << host.Log();
        }
    }
}

TEST(SettingsCommands, CpuLowUsageModeLengthensThePlayModeStepsAndIsSaved)
{
    struct Case {
        const char* script;
        CommandResult result;
        int32_t mode;
        const wchar_t* stored;
        double stepMs;
    };
    // Mode 0 gives steps of 2 ms and mode 2 gives 1000 / 120, about 8.33 ms. The stored text
    // separates an accepted 0, saved as "0", from a refused value, which leaves the attribute
    // absent and so reads as empty. Unlike render_fps, a negative number here is invalid input.
    const Case cases[] = {
        {"cpu_low_usage_mode 2\n", CommandResult::success, 2, L"2", 1000.0 / 120.0},
        {"cpu_low_usage_mode 2\ncpu_low_usage_mode 0\n", CommandResult::success, 0, L"0", 2.0},
        {"cpu_low_usage_mode -1\n", CommandResult::error_invalid_input, 0, L"", 2.0},
        {"cpu_low_usage_mode low\n", CommandResult::error_invalid_input, 0, L"", 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptHost host;
        ASSERT_TRUE(RunScript(host, c.script));
        EXPECT_EQ(LastResult(host), c.result);
        EXPECT_EQ(host.Core().cpu_low_usage_mode, c.mode);
        EXPECT_EQ(Setting(L"cpu_low_usage_mode"), c.stored);
        EXPECT_DOUBLE_EQ(GetUpdateStepMs(), c.stepMs);
    }
}

TEST(SettingsCommands, RatesAreRefusedOutsidePlayMode)
{
    for (const wchar_t* line : {L"render_fps 30", L"cpu_low_usage_mode 2"}) {
        SCOPED_TRACE(NHelper::ws2s(line));
        // The script holds an unrelated line and the rate command goes through Run, so its result
        // is returned directly and need not be read from the parser.
        ScriptHost host(PlayMode(false));
        ASSERT_TRUE(host.Start("allowRender true\n"));
        EXPECT_EQ(host.Run(line), CommandResult::failure_play_mode_only);
        EXPECT_EQ(host.LogCount(" only works in play mode."), 1) << host.Log();
        // These are the values a new host starts with: 120 in both the core and the settings, mode
        // 0 in the core, and no saved attribute for the mode.
        EXPECT_EQ(host.Core().render_fps, 120);
        EXPECT_EQ(host.Core().cpu_low_usage_mode, 0);
        EXPECT_EQ(Setting(L"render_fps"), L"120");
        EXPECT_EQ(Setting(L"cpu_low_usage_mode"), L"");
    }
}

TEST(SettingsCommands, ObjectSortByCameraZIsRefusedWhileALayerShaderRuns)
{
    ScriptHost host;
    // RunScript can't be used here. The shader has to be set after Start and before Step, because
    // Step executes the line; set any later, the command would find no shader and succeed.
    ASSERT_TRUE(host.Start("objectSortByCameraZ true\n"));
    host.Sys().shader_auto_applied.setCurVal(SysVars::AutoShader{0, 10, std::make_shared<NShader>(L"tint")});
    host.Step();

    EXPECT_EQ(LastResult(host), CommandResult::failure_error_handled);
    EXPECT_FALSE(host.Sys().object_sort_by_camera_z.getCurVal());
    EXPECT_EQ(host.LogCount("(error) cannot use objectSortByCameraZ when shader_auto_applied true"), 1) << host.Log();
    // Reported without the place of the report.
    EXPECT_EQ(host.LogCount("CmdHandlerSystem.cpp"), 0) << host.Log();
    // Turning it off is always allowed.
    host.Sys().object_sort_by_camera_z.setCurVal(true);
    // The variable was set to true directly because the command refuses that while the shader is
    // active. Starting from true makes the change to false visible.
    EXPECT_EQ(host.Run(L"objectSortByCameraZ false"), CommandResult::success);
    EXPECT_FALSE(host.Sys().object_sort_by_camera_z.getCurVal());
}

TEST(SettingsCommands, DistanceFiltersNeedAnObjectWithATransformAndANumber)
{
    // On an object that exists: the collision step resets a filter whose object is missing.
    const Filter previous{L"hero", 4, true};
    struct Case {
        const char* script;
        CommandResult result;
        // Empty: the filter keeps its previous value.
        std::optional<Filter> render;
        std::optional<Filter> collision;
        const char* error;
    };
    // The distance is cut to a whole number and then squared: 300 gives 90000 and 2.9 gives 2 * 2
    // = 4. 46340 squared is 2147395600 and still fits in a signed 32-bit value; 46341 squared
    // would be 2147488281, so 2147483647 is stored. A successful command also clears includes_z,
    // and in the 2.9 case that flag alone tells the new filter from the previous one, whose
    // squared distance is 4 too.
    const Case cases[] = {
        {"renderFilterObj hero 300\n", CommandResult::success, Filter{L"hero", 90000, false}, std::nullopt, nullptr},
        {"collisionFilterObj hero 300\n", CommandResult::success, std::nullopt, Filter{L"hero", 90000, false},
         nullptr},
        {"renderFilterObj hero 2.9\n", CommandResult::success, Filter{L"hero", 4, false}, std::nullopt, nullptr},
        {"renderFilterObj hero 46340\n", CommandResult::success, Filter{L"hero", 2147395600, false}, std::nullopt,
         nullptr},
        // Squares beyond 32 bits are stored as the largest value.
        {"renderFilterObj hero 46341\n", CommandResult::success, Filter{L"hero", 2147483647, false}, std::nullopt,
         nullptr},
        {"collisionFilterObj hero 100000\n", CommandResult::success, std::nullopt,
         Filter{L"hero", 2147483647, false}, nullptr},
        {"renderFilterObj nobody 300\n", CommandResult::error_invalid_input, std::nullopt, std::nullopt,
         "(error) obj: 'nobody' doesn't exist.\n("},
        {"collisionFilterObj plain 300\n", CommandResult::error_invalid_input, std::nullopt, std::nullopt,
         "(error) obj: 'plain' doesn't have transform.\n("},
        {"renderFilterObj hero far\n", CommandResult::error_invalid_input, std::nullopt, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptHost host;
        // Order matters: the objects and both previous filters must be in place before Step,
        // because that is when the command looks up its object and replaces a filter.
        ASSERT_TRUE(host.Start(c.script));
        ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(std::make_shared<Placed>(L"hero")));
        ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(std::make_shared<Bare>(L"plain")));
        host.Sys().render_filter_from_obj.setCurVal(previous);
        host.Sys().collision_filter_from_obj.setCurVal(previous);
        host.Step();

        EXPECT_EQ(LastResult(host), c.result);
        // Both filters are checked in each case, so a command that wrote to the other one's
        // variable, or touched either on a refused line, would fail here.
        for (const auto& [filter, expected] : {std::pair{&host.Sys().render_filter_from_obj, c.render},
                                               std::pair{&host.Sys().collision_filter_from_obj, c.collision}}) {
            const Filter& now = filter->getCurVal();
            const Filter want = expected.value_or(previous);
            EXPECT_EQ(now.name, want.name);
            EXPECT_EQ(now.distance_squared, want.distance_squared);
            EXPECT_EQ(now.includes_z, want.includes_z);
        }
        if (c.result == CommandResult::error_invalid_input) {
            // Drops the script's final newline, since the log quotes the line without it:
            // "renderFilterObj hero far\n" has 25 characters and the first 24 are compared.
            EXPECT_EQ(host.LogCount("invalid tokens: " + std::string(c.script, std::string_view(c.script).size() - 1)),
                      1)
                << host.Log();
            // Only a missing or unfit object gets a line of its own.
            EXPECT_EQ(host.LogCount("(error) obj:"), c.error ? 1 : 0) << host.Log();
        }
        if (c.error) {
            EXPECT_EQ(host.LogCount(c.error), 1) << host.Log();
        }
    }
}

TEST(SettingsCommands, VsyncIsThePlayersAndDefaultHandsItBackToTheSetting)
{
    ScriptHost host;
    // The host starts as a non-player program, so the command is refused and the variable stays
    // without a value.
    ASSERT_TRUE(RunScript(host, "vsync true\n"));
    EXPECT_EQ(LastResult(host), CommandResult::failure_app_mode_only);
    EXPECT_EQ(host.LogCount("Command: vsync only works in app mode"), 1) << host.Log();
    EXPECT_FALSE(host.Sys().vsync.getCurVal().has_value());

    // As the player program; the core loop applies each change on its next tick.
    host.Core().app_type = 1;
    EXPECT_EQ(host.Run(L"vsync true"), CommandResult::success);
    EXPECT_EQ(host.Sys().vsync.getCurVal(), std::optional<bool>(true));
    host.Step();
    // Calling back() on an empty container is undefined, so this has to stop the test if the step
    // recorded no swap interval.
    ASSERT_FALSE(host.Shell().swapIntervals.empty());
    EXPECT_TRUE(host.Shell().swapIntervals.back());

    // A bad word must not clear the choice made before; the value stays true and is not reset to
    // empty.
    EXPECT_EQ(host.Run(L"vsync maybe"), CommandResult::error_invalid_input);
    EXPECT_EQ(host.Sys().vsync.getCurVal(), std::optional<bool>(true));

    // "default" empties the optional instead of storing false. With no value from the script, the
    // next step falls back to the player's setting, which is off in this host.
    EXPECT_EQ(host.Run(L"vsync default"), CommandResult::success);
    EXPECT_FALSE(host.Sys().vsync.getCurVal().has_value());
    host.Step();
    EXPECT_FALSE(host.Shell().swapIntervals.back());
    // Puts the headless type back before the host is destroyed, as each breakpoint case below
    // does.
    host.Core().app_type = 3;
}

TEST(SettingsCommands, BreakpointPausesOnlyAPlayingHostThatIsNotThePlayer)
{
    struct Case {
        const char* name;
        bool playMode;
        int32_t appType;
        CommandResult result;
        EngineState state;
    };
    // The second and third cases each break one of the two conditions, so each is shown to be
    // enough to refuse the command. A refusal leaves the engine running and returns
    // failure_no_error, not an error code.
    const Case cases[] = {
        {"headless host playing", true, 3, CommandResult::success, EngineState::paused},
        {"play mode off", false, 3, CommandResult::failure_no_error, EngineState::normal},
        {"player program", true, 1, CommandResult::failure_no_error, EngineState::normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptHost host(PlayMode(c.playMode));
        ASSERT_TRUE(host.Start("allowRender true\n"));
        host.Core().app_type = c.appType;
        EXPECT_EQ(host.Run(L"breakpoint"), c.result);
        EXPECT_EQ(host.Core().engineState, c.state);
        // The log line belongs to the refusal only; a breakpoint that pauses must not write it.
        EXPECT_EQ(host.LogCount("Command: breakpoint failed. assuming handled"),
                  c.result == CommandResult::failure_no_error ? 1 : 0)
            << host.Log();
        // The successful case leaves the engine paused and the last one leaves the player type
        // set, so both are returned to their starting values before the host goes away.
        host.Core().app_type = 3;
        host.Core().engineState = EngineState::normal;
    }
}

TEST(SettingsCommands, CommandsWithoutEffectChangeNothing)
{
    struct Case {
        const char* script;
        CommandResult result;
        const char* logged;
    };
    // The accepted commands pass true because both variables checked below are false by default; a
    // command that did write its variable would then be noticed. filepathPrefix differs in that it
    // reports an error.
    const Case cases[] = {
        {"onCameraToFront true\n", CommandResult::success, nullptr},
        {"errorOnSameLayerObjects true\n", CommandResult::success, nullptr},
        {"async_resource_load_use_sync true\n", CommandResult::success, nullptr},
        {"filepathPrefix x\n", CommandResult::error_not_implemented,
         "(error) Command: filepathPrefix is not_implemented."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptHost host;
        ASSERT_TRUE(RunScript(host, c.script));
        EXPECT_EQ(LastResult(host), c.result);
        EXPECT_FALSE(host.Sys().object_sort_on_camera_to_front.getCurVal());
        EXPECT_FALSE(host.Sys().errorOnSameLayerObjects.getCurVal());
        // An unchanged current value is not enough: an empty map shows that nothing was recorded
        // in the variable at all, not even a value equal to the default.
        EXPECT_TRUE(host.Sys().object_sort_on_camera_to_front.getMap().empty());
        EXPECT_TRUE(host.Sys().errorOnSameLayerObjects.getMap().empty());
        if (c.logged) {
            EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        }
    }
}

}  // namespace
}  // namespace zav
