// The window and input events of the player's shell: pointer, wheel, keys, typed and composed
// text, window size keeping, focus and display changes.
#include <algorithm>
#include <cmath>
#include <memory>

#include <SDL.h>

#include "App/SDL/App.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/DefaultFramebuffer.h"

namespace zav::CoreApp {

namespace {

// The text box's length before the current composition began.
int s_text_len_before_edit = 0;
// A composition is in progress; its preview stands in the text box.
bool s_text_editing = false;

// The top-most parser while it waits for typed text, else null.
Parser* TextInputParser()
{
    if (!CParserMgr::Exists())
        return nullptr;
    Parser* parser = CParserMgr::GetInstance().TopMostParser();
    // The state is asked again for each event: once enter has set PARSE_CONT this gives null, and
    // typed text still on its way no longer reaches the box.
    return parser && parser->getParserState() == ParserState::WAIT_TEXTINPUT ? parser : nullptr;
}

std::shared_ptr<NTextbox> CurrentTextbox()
{
    if (!CoreHelper::SysVars_Exists())
        return nullptr;
    return std::dynamic_pointer_cast<NTextbox>(CoreHelper::SysVars().GetCurrentScreenspaceObj());
}

// The key's raw flag went down in this collection frame.
bool PressedThisFrame(const std::wstring& key)
{
    const CInputMgr::RawKeyStates& table = CInputMgr::GetInstance().GetKeyUpdateTable();
    const auto found = table.find(key);
    return found != table.end() && found->second.changed && found->second.raw == TriggerKeyState::down;
}

const std::wstring* PointerKeyName(App::Pointer pointer)
{
    static const std::wstring left = L"l.click";
    static const std::wstring middle = L"wheel.click";
    static const std::wstring right = L"r.click";
    switch (pointer) {
    case App::Pointer::MouseLeft:
        return &left;
    case App::Pointer::MouseMiddle:
        return &middle;
    case App::Pointer::MouseRight:
        return &right;
    default:
        return nullptr;
    }
}

int TextLength(sTextbox& state)
{
    return static_cast<int>(state.getString().size());
}

void PopChars(sTextbox& state, int count)
{
    // A count of zero or less removes nothing. The callers pass the length minus a mark that is
    // never below zero, so the loop cannot ask for more characters than there are.
    for (int i = 0; i < count; ++i)
        state.PopLastChar();
}

}  // namespace

void MyApp::viewportEvent(App::ViewportEvent& event)
{
    const glm::ivec2 framebuffer = event.framebufferSize();
    if (CRenderMgr::Exists())
        CRenderMgr::GetInstance().GetWindowFramebuffer().setViewport(
            CoreMath::Range2Di::fromSize({0, 0}, framebuffer));
    const glm::ivec2 n = event.windowSize();
    const glm::vec2 dpi = event.dpiScaling();
    ZAV_LOG("tvcore size: viewportEvent. window size: ({}, {}). dpi scaling: ({}, {}). framebuffer size: ({}, {})", n.x,
            n.y, dpi.x, dpi.y, framebuffer.x, framebuffer.y);

    CoreVariables& core = CoreHelper::CoreVars();
    if (GetAppType() != 1 || core.window_mode != 1)
        return;
    const CoreMath::Vector2i s = core.window_size;
    // The stored size is unscaled and the event's is scaled, so p brings the stored one into the
    // event's units: 1280x720 at a scaling of 1.5 gives 1920x1080.
    const glm::ivec2 p(static_cast<int>(static_cast<float>(s.x()) * dpi.x),
                       static_cast<int>(static_cast<float>(s.y()) * dpi.y));
    // No wanted size yet: there is no ratio to keep.
    if (p.x == 0 || p.y == 0)
        return;

    // A fixed window is put back to its stored size. The comparison ends the exchange: the resize
    // made here can bring its own viewport event, and that one finds n equal to p.
    if (!core.window_size_adjustable) {
        if (n != p)
            setWindowSize(s);
        return;
    }
    CoreMath::Vector2i wanted;
    if (core.window_size_allow_free_ratio) {
        wanted = {static_cast<int>(static_cast<float>(n.x) / dpi.x), static_cast<int>(static_cast<float>(n.y) / dpi.y)};
    } else if (n.x == p.x) {
        // The width still matches, so the height decides. With p at 1280x720 and n at 1280x900, w
        // is 900 * 1280 / 720 = 1600 and the window becomes 1600x900 at a scaling of 1. A w equal
        // to p.x means the height did not change either.
        const float w = static_cast<float>(n.y) * (static_cast<float>(p.x) / static_cast<float>(p.y));
        if (w == static_cast<float>(p.x))
            return;
        wanted = {static_cast<int>(w / dpi.x), static_cast<int>(static_cast<float>(n.y) / dpi.y)};
    } else {
        // The width changed, so it decides, even when the height changed with it: with p at
        // 1280x720 and n at 1600x720, h is 0.5625 * 1600 = 900.
        const float h = (static_cast<float>(p.y) / static_cast<float>(p.x)) * static_cast<float>(n.x);
        if (h == static_cast<float>(n.y))
            return;
        wanted = {static_cast<int>(static_cast<float>(n.x) / dpi.x), static_cast<int>(h / dpi.y)};
    }
    // Stored before the window is resized, so that a viewport event brought by this resize is
    // measured against the new size and not the old one.
    core.window_size = wanted;
    setWindowSize(wanted);
}

void MyApp::pointerPressEvent(App::PointerEvent& event)
{
    if (!CInputMgr::Exists())
        return;
    CInputMgr& input = CInputMgr::GetInstance();
    const glm::vec2 position = event.position();
    // The position goes in before the key state, so the press is recorded with the pointer already
    // where the click was.
    input.UpdateMouseZavPosition({std::floor(position.x), std::floor(position.y)});
    const std::wstring* name = PointerKeyName(event.pointer());
    if (name == nullptr)
        return;
    input.UpdateZavKeyState(*name, TriggerKeyState::down);
    event.setAccepted();
}

void MyApp::pointerReleaseEvent(App::PointerEvent& event)
{
    const std::wstring* name = PointerKeyName(event.pointer());
    if (name == nullptr || !CInputMgr::Exists())
        return;
    CInputMgr::GetInstance().UpdateZavKeyState(*name, TriggerKeyState::up);
    event.setAccepted();
}

void MyApp::pointerMoveEvent(App::PointerMoveEvent& event)
{
    if (!CInputMgr::Exists())
        return;
    const glm::vec2 position = event.position();
    CInputMgr::GetInstance().UpdateMouseZavPosition({std::floor(position.x), std::floor(position.y)});
}

void MyApp::scrollEvent(App::ScrollEvent& event)
{
    if (!CInputMgr::Exists())
        return;
    CInputMgr& input = CInputMgr::GetInstance();
    const float amount = event.offset().y;
    input.CurFrameData().wheel_delta = static_cast<int32_t>(amount);
    // Only a whole step counts as a key press: 0.5 leaves wheel_delta at 0 and presses nothing,
    // while 2.7 gives a delta of 2 and one wheel.up.
    if (amount >= 1.0f)
        input.UpdateZavKeyState(L"wheel.up", TriggerKeyState::down);
    else if (amount <= -1.0f)
        input.UpdateZavKeyState(L"wheel.down", TriggerKeyState::down);
}

void MyApp::keyPressEvent(App::KeyEvent& event)
{
    if (!CInputMgr::Exists())
        return;
    CInputMgr& input = CInputMgr::GetInstance();
    input.UpdateImplKeyState(event.key(), TriggerKeyState::down);
    Parser* parser = TextInputParser();
    const std::shared_ptr<NTextbox> textbox = parser ? CurrentTextbox() : nullptr;
    if (!textbox)
        return;
    const std::wstring* name = input.ImplKeyName(event.key());
    if (name == nullptr)
        return;
    // Enter ends the wait on both sides: the parser may go on with the script, and SDL stops
    // sending text and composition events.
    if (*name == L"enter" && PressedThisFrame(L"enter")) {
        ZAV_LOG("UpdateKeyboard::end text input");
        parser->setParserState(ParserState::PARSE_CONT);
        stopTextInput();
    }
    // While a composition runs, backspace belongs to the input method, which answers with a new
    // preview through textEditingEvent; removing a character here as well would take one too many.
    if (!s_text_editing && *name == L"backspace" && PressedThisFrame(L"backspace")) {
        sTextbox& state = textbox->GetState(NStateGetMethod::PUSH);
        // Nothing to remove, and the composition mark must not go below the start.
        if (state.getString().empty())
            return;
        state.PopLastChar();
        // The mark goes down with the text. After "hello" both are 5, and after backspace both are
        // 4; with a mark left at 5 the next composition would find the text shorter than its
        // start, and its preview would be dropped.
        s_text_len_before_edit = std::max(0, s_text_len_before_edit - 1);
    }
}

void MyApp::keyReleaseEvent(App::KeyEvent& event)
{
    if (CInputMgr::Exists())
        CInputMgr::GetInstance().UpdateImplKeyState(event.key(), TriggerKeyState::up);
}

void MyApp::textInputEvent(App::TextInputEvent& event)
{
    const std::wstring text = NHelper::s2ws(event.text());
    ZAV_LOG(L"text input: {}", text);
    const std::shared_ptr<NTextbox> textbox = TextInputParser() ? CurrentTextbox() : nullptr;
    if (!textbox)
        return;
    sTextbox& state = textbox->GetState(NStateGetMethod::GET);
    const int edited_length = TextLength(state);
    if (edited_length == 0)
        s_text_len_before_edit = 0;
    // A commit after a composition replaces the preview; one without is simply appended. With "ab"
    // in the box the mark is 2; a two-character preview makes the length 4, so 2 are popped, and a
    // committed single character leaves 3.
    if (s_text_editing) {
        s_text_editing = false;
        // A text shorter than the mark cannot be split into old text and preview, so the commit is
        // dropped; the composition already counts as over.
        if (edited_length < s_text_len_before_edit) {
            CHECK(edited_length >= s_text_len_before_edit);
            return;
        }
        // The composition's preview goes; the committed text takes its place.
        PopChars(state, edited_length - s_text_len_before_edit);
    }
    textbox->PushText(text, false, false, false);
    // In play mode the box keeps one record per line, so the state read above is the one written.
    s_text_len_before_edit = TextLength(textbox->GetState(NStateGetMethod::GET));
}

// The new preview takes the place of the previous one, which is popped down to the mark. With a
// mark of 2, the preview "n" gives length 3, and "ni" then pops 1 and pushes 2 for a length of 4.
void MyApp::textEditingEvent(App::TextEditingEvent& event)
{
    const std::wstring text = NHelper::s2ws(event.text());
    ZAV_LOG(L"text edit: {} (start-point:{}, length:{})", text, event.start(), event.length());
    const std::shared_ptr<NTextbox> textbox = TextInputParser() ? CurrentTextbox() : nullptr;
    if (!textbox)
        return;
    sTextbox& state = textbox->GetState(NStateGetMethod::GET);
    s_text_editing = true;
    const int edited_length = TextLength(state);
    if (edited_length == 0)
        s_text_len_before_edit = 0;
    if (edited_length < s_text_len_before_edit) {
        CHECK(edited_length >= s_text_len_before_edit);
        return;
    }
    PopChars(state, edited_length - s_text_len_before_edit);
    textbox->PushText(text, false, false, false);
    // An empty preview means the composition is over or was cancelled. The pop above has already
    // removed the old one, so clearing the flag lets backspace work again and lets the next commit
    // be appended.
    if (text.empty())
        s_text_editing = false;
}

void MyApp::anyEvent(SDL_Event& event)
{
    if (event.type == SDL_DISPLAYEVENT) {
        SDL_DisplayMode mode{};
        if (SDL_GetCurrentDisplayMode(0, &mode) != 0)
            mode.refresh_rate = 0;
        ZAV_LOG("new refresh rate: {} Hz", mode.refresh_rate);
        if (CTimeMgr::Exists())
            CTimeMgr::GetInstance().SetDisplayRefreshRate(mode.refresh_rate);
        return;
    }
    if (event.type != SDL_WINDOWEVENT)
        return;
    // The window's picture may be gone or no longer fit: the next frame is drawn whatever it shows.
    switch (event.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (CRenderMgr::Exists())
            CRenderMgr::GetInstance().RedrawNextFrame();
        break;
    default:
        break;
    }
    switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        ZAV_LOG("WINDOWEVENT_FOCUS_LOST");
        if (GetAppType() == 1) {
            // A key let go while another window has the focus sends no release here and would stay
            // held, so everything is released now.
            if (CInputMgr::Exists())
                CInputMgr::GetInstance().ReleaseAllKeys();
            s_text_editing = false;
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        ZAV_LOG("WINDOWEVENT_FOCUS_GAINED");
        break;
    default:
        ZAV_LOG("event: {}", event.window.event);
        break;
    }
}

}  // namespace zav::CoreApp
