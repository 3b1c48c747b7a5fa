#include "App/SDL/App.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>
#include <fmt/core.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/88.Managers/VNLayerMgr/SettingsFallback.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/89.Misc/ConfigSavesHold.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Console.h"
#include "Platform/Fs.h"
#include "Platform/Os.h"

namespace zav::CoreApp {

namespace {

// Set by the first start-up of the process: the engine's singletons start only once.
bool s_started = false;

// A key of "Settings" as the file gives it; reading never adds a missing key to the player's copy.
std::wstring SettingText(std::wstring_view key)
{
    return NHelperXML::attributeText(NHelperXML::getConfigSettings().node, key);
}

// A window key of the settings: its true-words or false-words, or whenEmpty for no value.
bool WindowSwitch(std::wstring_view key, bool whenEmpty)
{
    return SettingsFallback::WindowSwitch(NHelperXML::getConfigSettings().node, key, whenEmpty);
}

// Empty where the video driver is a real display, or was asked for by name.
std::string NoDisplayProblem()
{
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && asked[0] != '\0')
        return {};
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)
        return {};
    const bool noneNamed = std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr;
    return fmt::format("no display: no window system answered{}, so the game would play unseen; to play without a "
                       "display on purpose, start the player with SDL_VIDEODRIVER=offscreen. exiting application",
                       noneNamed ? " (neither DISPLAY nor WAYLAND_DISPLAY is set)" : "");
}

bool IsEmbeddingHost(int appType)
{
    return appType == 2 || appType == 4;
}

// A start that ends before logging could begin still leaves its reason in "debug.txt".
void WriteFatalToLogFile(const std::wstring& writeDirectory, const std::string& text)
{
    // Opened beneath the folder, so a "debug.txt" that is a link leading out is not followed.
    const int fd = Fs::Open(NHelper::ws2s(writeDirectory), "debug.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return;
    const std::string line = "(error) FATAL: " + text + '\n';
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace

MyApp::MyApp(const std::vector<std::string>& arguments, int appType)
    : MyAppAbstract(appType), _reportFrames(std::getenv("ZAVREN_REPORT_FRAMES") != nullptr),
      _shellThread(std::this_thread::get_id())
{
    // Installed before anything else starts, so a crash during start-up still leaves a report.
    Os::InstallCrashHandler(CoreHelper::GetCoreVersion());
    // In place of SDL's own handlers (the Application base made them): a request from the system
    // ends the player whatever the game locks, and a script run stuck in a loop, which never
    // reaches the event loop, looks for it itself.
    Os::WatchTerminationRequests();
    // No text or composition events until a script asks for text input.
    stopTextInput();
    CoreHelper::CoreVars().app_type = appType;
    if (IsEmbeddingHost(appType))
        return;
    if (!Init(arguments)) {
        _startFailed = true;
        Exit();
    }
}

MyApp::~MyApp() = default;

int MyApp::GetDefaultMemoryAutoBound()
{
    return SDL_GetSystemRAM() / 4;
}

bool MyApp::Init(const std::vector<std::string>& arguments)
{
    if (s_started) {
        CHECK(!s_started);
        return false;
    }
    s_started = true;

    // Written, not printed: standard output may be a pipe whose reader has gone (fmt would throw).
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string line = fmt::format("argv{}: {}\n", i, arguments[i]);
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    std::fflush(stdout);

    if (!CStreamLoadMgr::Exists()) {
        CStreamLoadMgr& loader = CStreamLoadMgr::Create(static_cast<uint8_t>(1));
        if (!loader.Init(std::wstring(), std::wstring())) {
            // Without a write folder there is no log: the box's text is the one report.
            const std::wstring& problem = loader.InitProblem();
            ShowNativeMessageBoxFatal(problem.empty() ? std::string("CStreamLoadMgr init failed. exiting application")
                                                      : NHelper::ws2s(problem) + ". exiting application");
            return false;
        }
    }
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    // Start-up adds each missing settings key by itself: the file is written once, at the end.
    const NHelperXML::ConfigSavesHold settingsWrittenOnce;
    Os::SetCrashReportFolder(NHelper::ws2s(loader.GetWriteDirectory()));
    if (!CLogMgr::Exists())
        CLogMgr::Create(loader);
    // What the loader's set-up found wrong (a damaged catalogue) was said before the file was open.
    CLogMgr::GetInstance().LogEarlyErrors();

    SDL_version linked;
    SDL_GetVersion(&linked);
    ZAV_LOG("extern compiled: {}.{}.{}", SDL_MAJOR_VERSION, SDL_MINOR_VERSION, SDL_PATCHLEVEL);
    ZAV_LOG("extern linked: {}.{}.{}", linked.major, linked.minor, linked.patch);
    ZAV_LOG("system RAM: {} mbs\n", SDL_GetSystemRAM());
    ZAV_LOG("{}", Fs::DescribePathLookup());

    ZAV_LOG("checking ConfigFileExists");
    // A file that is there but cannot be used says so: a missing file is not the only cause.
    if (const std::wstring problem = NHelperXML::ConfigFileProblem(); !problem.empty()) {
        const std::string fatal = fmt::format("{}, exiting application. (read directory: {})", NHelper::ws2s(problem),
                                              NHelper::ws2s(loader.GetReadDirectory()));
        if (!CLogMgr::GetInstance().IsEnabled())
            WriteFatalToLogFile(loader.GetWriteDirectory(), fatal);
        ShowNativeMessageBoxFatal(fatal);
        return false;
    }

    // The window system fell back to drawing nowhere: a game played unseen, and every box with it.
    if (const std::string problem = NoDisplayProblem(); !problem.empty()) {
        ShowNativeMessageBoxFatal(problem);
        return false;
    }

    const bool adjustable = WindowSwitch(L"WindowSizeAdjustable", false);
    const bool freeRatio = WindowSwitch(L"WindowSizeAllowFreeRatio", false);
    const bool borderless = GetAppType() == 1 && WindowSwitch(L"WindowBorderless", false);
    // Read once: every box would read the file again, and a broken file's errors raise more boxes.
    _disallowPopups = NHelperXML::textReadsAsTrue(SettingText(L"disallowPopups"));

    App::Configuration configuration;
    configuration.setTitle("Zavren")
        .setSize({0, 0})
        .setWindowFlag(App::WindowFlag::Resizable, adjustable)
        .setWindowFlag(App::WindowFlag::Borderless, borderless);
    // The window needs no depth buffer: a frame drawn into it straight draws in depth order, and
    // every depth-tested layer has a target with its own. Without one, each pixel drawn into the
    // window skips a depth test and write.
    if (!tryCreate(configuration, App::GLConfiguration().setDepthBufferSize(0))) {
        ShowNativeMessageBoxFatal("tryCreate window failed: most likely graphics card too old.");
        return false;
    }

    if (char* basePath = SDL_GetBasePath()) {
        ZAV_LOG("path: {}", basePath);
        SDL_free(basePath);
    }
    const glm::ivec2 window = windowSize();
    const glm::ivec2 framebuffer = framebufferSize();
    Console::Debug() << "Initial sizes. window:" << window.x << window.y << "framebuffer:" << framebuffer.x
                     << framebuffer.y;
    ZAV_LOG("start CoreMgr");

    if (!setAppIcon())
        return false;

    CoreMgr& core = CoreMgr::Create(static_cast<MyAppAbstract*>(this));
    if (!core.Init()) {
        const std::wstring& reason = core.StartStopReason();
        ShowNativeMessageBoxFatal(reason.empty() ? std::string("CoreMgr Init failed") : NHelper::ws2s(reason));
        return false;
    }
    // The core's start reset the core variables.
    CoreVariables& coreVars = CoreHelper::CoreVars();
    if (adjustable)
        coreVars.window_size_adjustable = true;
    if (freeRatio)
        coreVars.window_size_allow_free_ratio = true;
    if (WindowSwitch(L"UseVSync", true))
        coreVars.vsync = true;

    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0)
        mode.refresh_rate = 0;
    ZAV_LOG("refresh rate: {} Hz", mode.refresh_rate);
    // A display without a rate (offscreen) reports 0; the time manager takes that as 60 Hz.
    CTimeMgr::GetInstance().SetDisplayRefreshRate(mode.refresh_rate);

    // A driver without swap control (Xvfb, some remote desktops) still plays, paced by the engine:
    // a warning, not a box the player must close at every start.
    if (!setSwapInterval(coreVars.vsync) && coreVars.vsync) {
        CLogMgr::LogAt(CLogMgr::warning, std::string_view("vsync cannot be set"), __FILE__, __LINE__, "Init");
        coreVars.vsync = false;
    }
    setMinimalLoopPeriod(std::chrono::milliseconds(0));
    if (coreVars.vsync)
        ZAV_LOG("using vsync");

    const int bound = GetDefaultMemoryAutoBound();
    if (bound != 0) {
        ParseInfo info;
        info.tokens = {std::wstring(), std::to_wstring(bound)};
        info.line = L" " + info.tokens[1];
        info.line_non_parsed = info.line;
        NCommands::Execute_releaseUnusedMemoryAutoBound(info);
    }
    if (GetAppType() == 1)
        SDL_SetHint("SDL_IME_SHOW_UI", "1");
    stopTextInput();
    ZAV_LOG("reached end of constructor");
    return true;
}

std::chrono::nanoseconds MyApp::idleWait()
{
    if (!CoreMgr::Exists() || isExitRequested())
        return std::chrono::nanoseconds{0};
    return std::chrono::nanoseconds{CoreMgr::GetInstance().IdleWaitNs()};
}

void MyApp::tickEvent()
{
    // Nothing to drive after a failed start, or once the engine is closing down.
    if (!CoreMgr::Exists() || isExitRequested())
        return;
    if (Os::TerminationRequested())
        EndOnTerminationRequest();
    CoreMgr::GetInstance().Tick(0);
    redraw();
}

void MyApp::drawEvent()
{
    if (!CoreMgr::Exists() || isExitRequested() || CoreHelper::CoreVars().gameover.load())
        return;
    CoreMgr::GetInstance().Draw(false);
}

void MyApp::exitEvent(App::ExitEvent& event)
{
    // Never accepted: the loop ends only through Exit, when the engine has closed.
    event.setAccepted(false);
    // Without system variables nothing can lock the request.
    if (CoreHelper::SysVars_Exists()) {
        ScreenspaceType<bool> locked = CoreHelper::SysVars().input_locked.getCurVal();
        if (locked.value())
            return;
    }
    ZAV_LOG("exitEvent");
    if (CVNLayerMgr::Exists())
        CVNLayerMgr::GetInstance().PushEvent(1);
    else
        Exit();
}

void MyApp::EndOnTerminationRequest()
{
    CoreVariables& core = CoreHelper::CoreVars();
    if (_terminationHonoured || core.gameover.load())
        return;
    _terminationHonoured = true;
    // The system asks, not the player: no input lock and no close handler of the game holds it.
    const int signal = Os::TerminationSignal();
    ZAV_LOG("termination request ({}): the game ends", Os::TerminationSignalName(signal));
    // The next step closes the engine before any script line runs again.
    core.gameover = true;
}

void MyApp::Exit()
{
    ZAV_LOG("exiting zav application");
    if (CoreMgr::Exists())
        CoreMgr::GetInstance().CloseEngine();
    exit(_startFailed ? 1 : 0);
}

bool MyApp::OnCoreThread() const
{
    const std::thread::id core = CoreHelper::CoreVars().core_thread_id.load();
    return std::this_thread::get_id() == (core == std::thread::id() ? _shellThread : core);
}

}  // namespace zav::CoreApp
