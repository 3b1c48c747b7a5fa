// The window services the engine asks of the player's shell.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <fmt/core.h>
#include <fmt/xchar.h>

#include "App/SDL/App.h"
#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/VNLayerMgr/SettingsFallback.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Platform/Image/Codec.h"
#include "Platform/Os.h"

namespace zav::CoreApp {

namespace {

// The window takes RGBA8 only; decoders hand out what the file holds.
std::optional<Image::Image2D> ToRgba8(Image::Image2D image)
{
    if (image.format() == Image::PixelFormat::RGBA8)
        return image;
    const glm::ivec2 size = image.size();
    const int channels = image.pixelSize();
    // The pixel size in bytes is taken as the channel count, so three kinds can be converted:
    // grey, grey with alpha, and RGB. Wider pixels are refused.
    if (channels < 1 || channels > 3)
        return std::nullopt;
    // Widened before multiplying, since width * height * 4 in int could overflow for a large
    // picture.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    std::size_t out = 0;
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            // One or two channels repeat the first as red, green and blue. Grey with alpha (80,
            // 128) becomes (80, 80, 80, 128); RGB (10, 20, 30) becomes (10, 20, 30, 255), opaque.
            const bool grey = channels < 3;
            pixels[out++] = p[0];
            pixels[out++] = grey ? p[0] : p[1];
            pixels[out++] = grey ? p[0] : p[2];
            pixels[out++] = channels == 2 ? p[1] : 255;
        }
    }
    return Image::Image2D(Image::packedStorage(Image::PixelFormat::RGBA8, size.x), Image::PixelFormat::RGBA8, size,
                          std::move(pixels));
}

}  // namespace

// False stops the start-up, and only a missing stream loader brings that; no icon, a bad icon and
// other app types all give true.
bool MyApp::setAppIcon()
{
    if (GetAppType() != 1)
        return true;
    const std::wstring icon = NHelperXML::attributeText(NHelperXML::getConfigSettings().node, L"Icon");
    if (icon.empty())
        return true;
    if (!CStreamLoadMgr::Exists())
        return false;
    // A window can go without an icon: a bad one is the game's fault, said once, and the game starts.
    const auto withoutIcon = [&icon](const std::wstring& why) {
        CLogMgr::Log(CLogMgr::error, fmt::format(L"settings file '{}': Icon=\"{}\" {}; the window has no icon",
                                                 SettingsFallback::FileName(), icon, why));
        return true;
    };
    // Checked before the stream loader is asked for the path, so a name refused here is never
    // looked up.
    if (!SettingsFallback::StaysInGame(L"Images/", icon))
        return withoutIcon(L"lies outside the game folder");
    const std::wstring path = L"Images/" + icon;
    const std::shared_ptr<NStream> stream =
        CStreamLoadMgr::GetInstance().get_stream_createIfNone(NFilepath(path), StreamLifetime::temporary);
    if (!stream)
        return withoutIcon(fmt::format(L"names no file the game holds ('{}')", path));
    const std::string& bytes = stream->GetData();
    // The bytes belong to the stream, which stays alive to the end of the method. A picture that
    // fails to decode, convert or be set leaves by the one test below.
    std::optional<Image::Image2D> image = Image::decode(bytes.data(), bytes.size());
    std::optional<Image::Image2D> rgba = image ? ToRgba8(std::move(*image)) : std::nullopt;
    if (!rgba || !setWindowIcon(rgba->view()))
        return withoutIcon(fmt::format(L"is no picture the window can take ('{}')", path));
    return true;
}

void MyApp::setWindowTitle(const std::string& title)
{
    // The base is named outright because the bare name would find this override, which would call
    // itself without end.
    App::Application::setWindowTitle(title);
}

void MyApp::setWindowSize(CoreMath::Vector2i size)
{
    App::Application::setWindowSize({size.x(), size.y()});
    // There may be no window yet. Each resize centres the window on the display it stands on, or
    // on display 0 when SDL cannot tell and returns a negative index.
    if (SDL_Window* sdlWindow = window()) {
        const int display = SDL_GetWindowDisplayIndex(sdlWindow);
        const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display < 0 ? 0 : display));
        SDL_SetWindowPosition(sdlWindow, centred, centred);
    }
    const glm::ivec2 windowNow = windowSize();
    const glm::ivec2 framebuffer = framebufferSize();
    ZAV_LOG("tvcore size: setWindowSize. window size: ({}, {}). framebuffer size: ({}, {})", windowNow.x, windowNow.y,
            framebuffer.x, framebuffer.y);
}

bool MyApp::setAppResolution(CoreMath::Vector2i size)
{
    // The render manager's refusal is passed on, so the layer manager can fail the start.
    const bool sized = MyAppAbstract::setAppResolution(size);
    const glm::ivec2 windowNow = windowSize();
    const glm::ivec2 framebuffer = framebufferSize();
    ZAV_LOG("tvcore size: setAppResolution. size:({}, {}). window size: ({}, {}). framebuffer size: ({}, {})",
            size.x(), size.y(), windowNow.x, windowNow.y, framebuffer.x, framebuffer.y);
    return sized;
}

CoreMath::Vector2i MyApp::getWindowSize()
{
    const glm::ivec2 size = windowSize();
    return {size.x, size.y};
}

CoreMath::Vector2i MyApp::getWindowSizeScaled()
{
    // The division undoes the scaling on each axis: 1920x1080 at 1.5 gives 1280x720. Fractions are
    // cut off.
    const glm::vec2 scaled = glm::vec2(windowSize()) / dpiScaling();
    return {static_cast<int>(scaled.x), static_cast<int>(scaled.y)};
}

void MyApp::swapBuffers()
{
    App::Application::swapBuffers();
    // Flushed at once: the benchmark script reads the count while the player runs.
    if (_reportFrames) {
        // Written, not printed: a closed output is no reason to stop (fmt would throw).
        const std::string line = fmt::format("presented frame {}\n", presentedFrames());
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
}

void MyApp::setScreenMode(int mode, CoreMath::Vector2i size)
{
    // Mode 1 is a plain window of the given size. Every other mode ignores size and makes the
    // window large enough to cover the desktop, without asking SDL for its full-screen mode.
    if (mode == 1) {
        setWindowSize(size);
        return;
    }
    SDL_DisplayMode desktop{};
    const int display = window() ? SDL_GetWindowDisplayIndex(window()) : 0;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &desktop) != 0) {
        CLogMgr::LogAt(CLogMgr::error, fmt::format("SDL_GetDesktopDisplayMode failed: {}", SDL_GetError()), __FILE__,
                       __LINE__, "setScreenMode");
        return;
    }
    const glm::vec2 dpi = dpiScaling();
    // The cast drops any fraction the division leaves, and the two extra units keep the desktop
    // covered all the same: 1366 at 1.25 is 1092.8, plus 2 is 1094.8, cut to 1094, which scales
    // back to 1367.5.
    setWindowSize({static_cast<int>(static_cast<float>(desktop.w) / dpi.x + 2.0f),
                   static_cast<int>(static_cast<float>(desktop.h) / dpi.y + 2.0f)});
}

void MyApp::setCursorVisible(bool visible)
{
    setCursor(visible ? App::Cursor::Arrow : App::Cursor::Hidden);
}

void MyApp::setClipboardText(const std::string& text)
{
    if (GetAppType() != 1 || !CoreHelper::CoreVars().copy_dialogue_to_clipboard)
        return;
    SDL_SetClipboardText(text.c_str());
}

void MyApp::warpMouseInWindow(CoreMath::Vector2i position)
{
    // With a null window SDL would move the pointer in whichever window has the mouse focus, so
    // nothing is done without one.
    if (window())
        SDL_WarpMouseInWindow(window(), position.x(), position.y());
}

bool MyApp::setSwapInterval(bool on)
{
    return App::Application::setSwapInterval(on ? 1 : 0);
}

bool MyApp::isWindowNotMinimized()
{
    return window() == nullptr || (SDL_GetWindowFlags(window()) & SDL_WINDOW_MINIMIZED) == 0;
}

bool MyApp::hasInputFocus()
{
    return window() != nullptr && (SDL_GetWindowFlags(window()) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool MyApp::MessageBoxesSuppressed()
{
    // Only the presence counts: the variable set to 0 or to nothing also suppresses the boxes.
    if (std::getenv("ZAVREN_NO_MSGBOX") != nullptr)
        return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL names no driver before its video part is up, so the variable that picks the driver is
    // asked instead.
    if (driver == nullptr)
        driver = std::getenv("SDL_VIDEODRIVER");
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

std::string MyApp::DecorateTitle(const std::string& title)
{
    return fmt::format("{} ({}){}", title, CoreHelper::GetCoreVersion(), std::string(10, ' '));
}

std::string MyApp::PrepareBoxText(const std::string& text, const std::string& decoratedTitle)
{
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bounds test keeps a backslash at the very end as it is. There is no escape for the
        // pair: two backslashes and an n give one backslash and a line break.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            lines += '\n';
            ++i;
        } else {
            lines += text[i];
        }
    }
    return NHelper::pad_string_to_match_string_length(lines, decoratedTitle);
}

void MyApp::WriteBoxOut(const std::string& decoratedTitle, const std::string& text)
{
    const std::string out = decoratedTitle + "\n" + text;
    // Passed as an argument, not as the format, so percent signs in the text are printed as they
    // are.
    std::fprintf(stderr, "%s\n", out.c_str());
    std::fflush(stderr);
    // Level 0: an error entry would raise another box. Without a log it would only be echoed to the
    // console a second time.
    if (CLogMgr::Exists())
        CLogMgr::Log(CLogMgr::normal, std::string_view(out));
}

void MyApp::ShowBoxNow(const std::string& text, const std::string& title)
{
    const std::string decorated = DecorateTitle(title);
    const std::string prepared = PrepareBoxText(text, decorated);
    if (MessageBoxesSuppressed())
        WriteBoxOut(decorated, prepared);
    else
        ShowBoxOnScreen(decorated, prepared);
    // Keys pressed while the box was open must not fire or stay held.
    if (CoreMgr::Exists())
        CoreMgr::GetInstance().RemoveEventFunctions({EventFunctionKind::key_trigger});
    if (CInputMgr::Exists())
        CInputMgr::GetInstance().ReleaseAllKeys();
}

void MyApp::QueueMessageBox(const std::string& text, const std::string& title, const wchar_t* id,
                            std::uint8_t mode)
{
    // The switch applies only once the core exists, so boxes raised before that are still shown. A
    // dropped box leaves a script event instead, if the layer manager is there to take it.
    if (CoreMgr::Exists() && _disallowPopups) {
        if (CVNLayerMgr::Exists())
            CVNLayerMgr::GetInstance().TriggerScriptEvent(L"disallow_popups", 1);
        return;
    }
    // The text and title are copied into the function, since the queue may run it after this call
    // and its arguments are gone; the shell itself is held by pointer and must outlive the queue.
    EventFunction box = EventFunction::Persistent(id, [this, text, title]() { ShowBoxNow(text, title); });
    if (CoreMgr::Exists())
        CoreMgr::GetInstance().PushEventFunction_immediate(box, static_cast<EventFunctionPushMode>(mode));
    else
        box.function();
}

void MyApp::ShowNativeMessageBox(const std::string& text, const std::string& title)
{
    QueueMessageBox(text, title.empty() ? std::string("Zavren System Message") : title + " - Zavren",
                    L"ShowNativeMessageBox", 0);
}

bool MyApp::ShowNativeMessageBoxError(const std::string& text)
{
    QueueMessageBox(text, "Zavren ERROR", L"ShowNativeMessageBoxError", 2);
    return true;
}

// Goes round the queue and the popup switch, because Init gives up right after calling it and a
// queued box might never be run. Held keys are not released afterwards, as they are in ShowBoxNow.
void MyApp::ShowNativeMessageBoxFatal(const std::string& text)
{
    const std::string decorated = DecorateTitle("Zavren FATAL");
    const std::string prepared = PrepareBoxText(text, decorated);
    // SDL shows boxes on the window's thread only; elsewhere the text is written out instead.
    if (!OnCoreThread() || MessageBoxesSuppressed()) {
        WriteBoxOut(decorated, prepared);
        return;
    }
    ShowBoxOnScreen(decorated, prepared);
}

void MyApp::ShowBoxOnScreen(const std::string& decoratedTitle, const std::string& text)
{
    // The player is ending: a box now would hold it until clicked.
    if (Os::TerminationRequested()) {
        WriteBoxOut(decoratedTitle, text);
        return;
    }
    // SDL shows the box in a process it forks and waits for: that process must end with the player,
    // and a termination request must close it.
    Os::SetForkedChildrenEndWithPlayer(true);
    // The call blocks until the box is closed. The window is its parent and may be null, as it is
    // for failures before tryCreate.
    const int shown =
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, decoratedTitle.c_str(), text.c_str(), window());
    // Switched back right away, so that processes forked later for other purposes are not tied to
    // the player's end.
    Os::SetForkedChildrenEndWithPlayer(false);
    // No box (no display fonts, or closed by a request): the text still reaches the player.
    if (shown != 0)
        WriteBoxOut(decoratedTitle, text);
}

}  // namespace zav::CoreApp
