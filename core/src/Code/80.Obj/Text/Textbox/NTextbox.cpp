#include "Code/80.Obj/Text/Textbox/NTextbox.h"

#include <algorithm>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/80.Obj/Text/Textbox/Format/Formatter.h"
#include "Code/81.Components/Buffers/TextPicture.h"
#include "Code/81.Components/Buffers/TextboxBuffer.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Glyph.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/90.Utility/Check.h"

namespace zav {

NTextbox::NTextbox(NType type, const std::wstring& name, int32_t width, int32_t height)
    : StateObj<sTextbox>(type, name), _textbox_buffer(std::make_shared<CTextboxBuffer>()),
      _text_picture(std::make_unique<TextPicture>())
{
    // The base record, without a history entry of its own.
    GetState().SetSize(width, height);
}

NTextbox::~NTextbox()
{
    _text_picture.reset();
    _textbox_buffer.reset();
    _displayed_text.clear();
}

bool NTextbox::PushText(const std::wstring& text, bool clear, bool flow, bool skippable)
{
    if (text.empty() && !clear)
        return true;
    sTextbox& state = GetState(NStateGetMethod::PUSH);
    TextboxFormatSettings& settings = state.formatSettings;
    const CoreVariables& core = CoreHelper::CoreVars();
    if (state.getString().empty() || core.app_type == 3)
        settings.wait_called_for_text = true;
    if (flow) {
        if (core.gameplaymode.load() && clear && !settings.wait_called_for_text) {
            ZAV_LOG_ERROR(L"newline: '{}' being pushed, despite existing text: '{}' not having been waited on.", text,
                          state.getString());
            return false;
        }
        settings.wait_called_for_text = false;
    }
    settings.text_overflow_next.clear();
    const auto previousLength = static_cast<int32_t>(state.getString().size());
    if (!clear) {
        const auto start = [](const sTextbox::Lines& lines) {
            for (const sTextbox::Line& line : lines)
                for (const std::shared_ptr<NFace>& face : line)
                    if (face)
                        face->StartReadTransition();
        };
        start(state.getNLines());
        for (const auto& [index, ruby] : state.ruby)
            if (ruby.ruby_textbox)
                start(ruby.ruby_textbox->GetState().getNLines());
    }
    settings.cur_text_is_from_skippable_line = skippable;
    if (!Formatter::formatText(*this, text, clear))
        return false;
    if (!flow) {
        ClearWait();
        return true;
    }
    if (clear)
        _flow_start_index = 0;
    else if (_flowing)
        _flow_start_index = std::min(_flow_start_index + _flow_shown_count, previousLength);
    _restart_flow = true;
    return true;
}

void NTextbox::RefreshLayout()
{
    sTextbox& state = GetState();
    const CoreMath::Rect<float> bounds = state.getTextTightBounds();
    state.GetComponent<CTransform>().SetBoundsCentered(bounds.width(), bounds.height());
    const bool vertical = state.formatSettings.textVertical;
    for (sTextbox::Line& line : state.getNLines()) {
        for (const std::shared_ptr<NFace>& face : line) {
            if (!face)
                continue;
            CFaceBuffer& look = face->GetFaceBuffer();
            const CoreMath::Vector2f base = look.getBasePos();
            if (vertical)
                look.setBasePos(base.x() - bounds.x, base.y());
            else
                look.setBasePos(base.x(), base.y() - bounds.y);
        }
    }
    SetTextAlignment(state.formatSettings.textAlignment);
    _textbox_buffer = std::make_shared<CTextboxBuffer>();
}

void NTextbox::SetTextAlignment(int32_t alignment)
{
    sTextbox& state = GetState(NStateGetMethod::PUSH);
    state.formatSettings.textAlignment = alignment;
    const bool vertical = state.formatSettings.textVertical;

    Formatter::applyLineOffsets(*this, 0);
    const std::shared_ptr<NFace> last = Formatter::getNextPenPosition(*this).first;
    CoreMath::Vector2f anchor;
    CoreMath::Vector2f before;
    if (last) {
        const CFaceBuffer& info = last->GetFaceBuffer();
        const Glyph& glyph = info.getGlyph();
        before = last->GetTransform().getZavPositionTLXY();
        if (vertical)
            anchor = {info.getBasePos().x(), before.y() + static_cast<float>(glyph.textureRect.h)};
        else
            anchor = {before.x() + static_cast<float>(glyph.textureRect.w), info.getBasePos().y()};
    }
    Formatter::applyLineOffsets(*this, alignment);
    CoreMath::Vector2f shift;
    if (last) {
        const CoreMath::Vector2f after = last->GetTransform().getZavPositionTLXY();
        shift = {after.x() - before.x(), after.y() - before.y()};
    }

    if (state.waitIcons.empty() || !state.waitIcons.front().icon)
        return;
    const IconInfo& icon = state.waitIcons.front();
    sSprite& iconState = icon.icon->GetState(NStateGetMethod::PUSH);
    CoreMath::Vector2f size;
    if (iconState.HasComponent<CSpriteAnimationCtrl>()) {
        const auto info = iconState.GetComponent<CSpriteAnimationCtrl>().GetCurrentTextureInfo_Optional();
        if (info && info->texture)
            size = {static_cast<float>(info->texture->getSize().x()), static_cast<float>(info->texture->getSize().y())};
    }
    CTransform& transform = iconState.GetComponent<CTransform>();
    const CoreMath::Vector2f offset = icon.offset;
    switch (icon.position_type) {
    case 0:
        if (vertical)
            transform.SetXY(anchor.x() - size.x() / 2.0f + offset.x(), anchor.y() + shift.y() + offset.y());
        else
            transform.SetXY(anchor.x() + shift.x() + offset.x(), anchor.y() - size.y() + offset.y());
        break;
    case 1:
        transform.SetXY(offset.x(), offset.y());
        break;
    default:
        CHECK_FAILED(fmt::format("invalid position_type: {}", icon.position_type));
        break;
    }
}

int32_t NTextbox::ClearWait()
{
    if (CParserMgr::Exists() && CoreHelper::SysVars_Exists()) {
        Parser* parser = CParserMgr::GetInstance().TopMostParser();
        if (parser && parser->getParserState() == ParserState::WAIT_TEXTDISPLAYFIN &&
            CoreHelper::SysVars().curUseTextboxName.getCurVal() == getName())
            parser->PauseParserForTime(0);
    }
    SetReadTransitions();
    _displayed_text = GetState().getString();
    _restart_flow = false;
    _flowing = false;
    _flow_shown_count = 0;
    _flow_start_index = static_cast<int32_t>(_displayed_text.size());
    return _flow_start_index;
}

void NTextbox::RestartFlow()
{
    _restart_flow = true;
    _flow_start_index = 0;
}

void NTextbox::SetDrawEnabled(bool enabled) { GetState().drawEnabled = enabled; }

void NTextbox::OnRunStateTerminated()
{
    if (CoreHelper::SysVars_Exists()) {
        SysVars& sys = CoreHelper::SysVars();
        if (sys.curUseTextboxName.getCurVal() == getName()) {
            ZAV_LOG(L"textbox: '{}' being disabled. removing from curUseTextboxName", getName());
            sys.curUseTextboxName.setCurVal(L"");
        }
    }
    StateObj<sTextbox>::OnRunStateTerminated();
}

void NTextbox::OnStatePushed()
{
    _whole_text_current = false;
    _text_picture->Forget();
    StateObj<sTextbox>::OnStatePushed();
}

void NTextbox::SetReadTransitions()
{
    if (!CoreHelper::CoreVars().gameplaymode.load())
        return;
    sTextbox& state = GetState();
    const TextboxFormatSettings& settings = state.formatSettings;
    if (settings.read_transition_dest_alpha == 255)
        return;
    const auto give = [&settings](const sTextbox::Lines& lines) {
        for (const sTextbox::Line& line : lines) {
            for (const std::shared_ptr<NFace>& face : line)
                face->SetReadTransition(settings.read_transition_dest_alpha, settings.read_transition_ms);
        }
    };
    give(state.getNLines());
    for (const auto& [index, ruby] : state.ruby) {
        if (ruby.ruby_textbox)
            give(ruby.ruby_textbox->GetState().getNLines());
    }
}

}  // namespace zav
