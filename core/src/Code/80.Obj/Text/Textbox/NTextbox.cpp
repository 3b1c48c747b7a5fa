#include "Code/80.Obj/Text/Textbox/NTextbox.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/80.Obj/Text/Textbox/Format/Formatter.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Glyph.h"
#include "Code/90.Utility/Check.h"

namespace zav {

NTextbox::NTextbox(NType type, const std::wstring& name, int32_t width, int32_t height)
    : StateObj<sTextbox>(type, name)
{
    // The base record, without a history entry of its own.
    GetState().SetSize(width, height);
}

bool NTextbox::PushText(const std::wstring& text, bool clear, bool flow, bool skippable)
{
    (void)flow;
    if (text.empty() && !clear)
        return true;
    sTextbox& state = GetState(NStateGetMethod::PUSH);
    state.formatSettings.text_overflow_next.clear();
    if (!clear) {
        for (const sTextbox::Line& line : state.getNLines()) {
            for (const std::shared_ptr<NFace>& face : line)
                face->StartReadTransition();
        }
    }
    state.formatSettings.cur_text_is_from_skippable_line = skippable;
    if (!Formatter::formatText(*this, text, clear))
        return false;
    ClearWait();
    return true;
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
    return static_cast<int32_t>(_displayed_text.size());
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

void NTextbox::CreateRubyTextboxes(const std::vector<RubyInfo>& rubyInfos)
{
    sTextbox& state = GetState();
    for (const RubyInfo& ruby : rubyInfos)
        state.ruby[ruby.position.x()] = ruby;
}

}  // namespace zav
