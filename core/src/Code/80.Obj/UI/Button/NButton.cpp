#include "Code/80.Obj/UI/Button/NButton.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/EventFunction.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Media/PlayState.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/80.Obj/UI/UIHelper.h"
#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBuffer.h"
#include "Code/81.Components/Clickable/Clickable.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/87.CmdHandlers/CmdHandlerMedia.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"

namespace zav {

namespace {

// The first group, in the map's order, whose prefix begins the name.
const SysVars::ButtonWaitGroupInfo* GroupByPrefix(const std::wstring& name)
{
    if (!CoreHelper::SysVars_Exists())
        return nullptr;
    for (const auto& [prefix, group] : CoreHelper::SysVars().btn_wait_group_prefixes.getCurVal())
        if (name.starts_with(group.prefix))
            return &group;
    return nullptr;
}

// The prefix of the first group, in the map's order, that lists the name.
std::optional<std::wstring> GroupByMembership(const std::wstring& name)
{
    if (!CoreHelper::SysVars_Exists())
        return std::nullopt;
    for (const auto& [prefix, group] : CoreHelper::SysVars().btn_wait_group_prefixes.getCurVal())
        if (group.names.contains(name))
            return prefix;
    return std::nullopt;
}

}  // namespace

sButton::sButton()
{
    AddPictureComponents(3);
    AddComponent<CClickable>();
    AddComponent<CMask>();
    AddComponent<CShaderCtrl>();
}

NButton::NButton(const std::wstring& name)
    : StateObj<sButton>(NType::button, name), _sprite_buffer(std::make_shared<CSpriteBuffer>())
{
}

NButton::~NButton() = default;

std::shared_ptr<NButton> NButton::LoadImages(const std::wstring& name, const UIBasicRes& res)
{
    auto button = std::make_shared<NButton>(name);
    sButton& record = button->GetState();
    CSpriteAnimationCtrl& animation = record.GetComponent<CSpriteAnimationCtrl>();
    for (const std::wstring* image : {&res.image_untouched, &res.image_touched, &res.image_clicked})
        if (!animation.loadTextureFromFile(*image))
            return nullptr;
    record.resources = res;
    record.GetComponent<CClickable>().UpdateInput();
    const TextureInfo info = animation.GetCurrentTextureInfo();
    const auto w = static_cast<float>(info.render_size.x());
    const auto h = static_cast<float>(info.render_size.y());
    record.touchArea = CoreMath::Rect<float>(0.0f, 0.0f, w, h);
    record.GetComponent<CTransform>().SetBoundsCentered(w, h);
    return button;
}

void NButton::Init_BtnState()
{
    CClickable& clickable = GetState().GetComponent<CClickable>();
    clickable.SetTouchTest([this] { return TouchTest(); });
    clickable.SetOnUntouched([this] { Update_BtnState(BtnState::untouched); });
    clickable.SetOnTouched([this] { Update_BtnState(BtnState::touched); });
    clickable.SetOnPressed([this] { Update_BtnState(BtnState::clicked); });
    clickable.SetOnClickedUp([this] { Update_BtnState(BtnState::clicked_up); });
    clickable.GetData().screenspace_name = GetState().GetComponent<CLocation>().GetScreenspaceName();
    // A loaded button whose click was taken stays clicked up: starting it anywhere else would make
    // its forced state a new click.
    if (clickable.GetData().state_forced == CClickable::State::clicked_up) {
        ShowImageOf(BtnState::clicked_up);
        _btn_state.setCurVal(BtnState::clicked_up);
        clickable.GetData().state = CClickable::State::clicked_up;
        return;
    }
    const BtnState start = clickable.CanTouch() && TouchTest() ? BtnState::touched : BtnState::untouched;
    ShowImageOf(start);
    _btn_state.setCurVal(start);
    const CClickable::State touch =
        start == BtnState::touched ? CClickable::State::touched : CClickable::State::untouched;
    clickable.GetData().state = touch;
    clickable.GetData().state_prev = touch;
}

bool NButton::TouchTest()
{
    sButton& record = GetState();
    if (_backlog_id >= 0 && BacklogRow() == -1)
        return false;
    if (const SysVars::ButtonWaitGroupInfo* group = GroupByPrefix(getName()); group && group->one_clicked)
        return false;
    const CoreMath::Vector2f p = CUIHelper::Pointer();
    if (record.touchAreaScreen && !record.touchAreaScreen->contains(p))
        return false;

    const TextureInfo info = record.GetComponent<CSpriteAnimationCtrl>().GetCurrentTextureInfo();
    CTransform& transform = record.GetComponent<CTransform>();
    transform.GetTransformWorld();
    const CoreMath::Vector3f scale = transform.GetScale();
    const float sx = scale.x() / 100.0f;
    const float sy = scale.y() / 100.0f;
    const CoreMath::Vector3f centre = transform.getWorldSortPoint_XYR();
    const auto w = static_cast<float>(info.render_size.x());
    const auto h = static_cast<float>(info.render_size.y());
    const CoreMath::Rect<float> area(record.touchArea.x * sx + (w * -0.5f * sx + centre.x()),
                                     record.touchArea.y * sy + (h * -0.5f * sy + centre.y()),
                                     record.touchArea.w * sx, record.touchArea.h * sy);
    if (!area.contains(p))
        return false;
    // Counted from the touch rectangle's corner: the pixel under the pointer only while the touch
    // area starts at the image's corner.
    return !_ignore_trans || CUIHelper::OpaqueAt(info.texture, p, area, sx, sy);
}

bool NButton::IsHighlighted()
{
    const std::wstring& condition = GetState().highlightCondition;
    if (condition.empty() || !CVarParserMgr::Exists())
        return false;
    return CVarParserMgr::GetInstance().ExpandVariableLine(condition) == L"true";
}

void NButton::ShowImageOf(BtnState state)
{
    sButton& record = GetState();
    const std::wstring* image = nullptr;
    switch (state) {
    case BtnState::untouched:
        image = &record.resources.image_untouched;
        break;
    case BtnState::touched:
        image = &record.resources.image_touched;
        break;
    case BtnState::clicked:
        image = &record.resources.image_clicked;
        break;
    case BtnState::highlighted:
        image = &record.resources.image_highlighted;
        break;
    case BtnState::clicked_up:
    case BtnState::none:
        return;
    }
    CSpriteAnimationCtrl& animation = record.GetComponent<CSpriteAnimationCtrl>();
    if (image && animation.getAnimationName() != *image)
        animation.loadTextureFromFile(*image);
}

bool NButton::TakesState()
{
    return GetRunState() == NRunState::running && (_backlog_id < 0 || BacklogRow() != -1);
}

bool NButton::Update_BtnState(BtnState kind)
{
    return TakesState() && ApplyBtnState(kind, IsHighlighted());
}

bool NButton::ApplyBtnState(BtnState kind, bool highlighted)
{
    ShowImageOf(highlighted ? BtnState::highlighted : kind);
    const BtnState cur = _btn_state.getCurVal();
    if (kind == cur)
        return false;
    const UIBasicRes& res = GetState().resources;
    switch (kind) {
    case BtnState::touched:
        if (cur == BtnState::untouched && !highlighted && !res.sound_touched.empty())
            QueueTouchedSound();
        break;
    case BtnState::clicked:
        if (!highlighted && !res.sound_clicked.empty())
            QueueClickedSound();
        break;
    case BtnState::clicked_up:
        ClickStep();
        break;
    default:
        break;
    }
    _btn_state.setCurVal(kind);
    return true;
}

void NButton::QueueTouchedSound()
{
    const std::wstring name = getName();
    const std::wstring soundName = fmt::format(L"vn_{}_touchedSound", name);
    const std::wstring line = fmt::format(L"soundEffect {} {}", soundName, GetState().resources.sound_touched);
    CUIHelper::QueueSound(name, [soundName, line] { CUIHelper::RunSoundLine(soundName, line); }, false);
}

void NButton::QueueClickedSound()
{
    const std::wstring name = getName();
    const std::wstring sound = GetState().resources.sound_clicked;
    const auto play = [name, sound] {
        const std::wstring touchedName = fmt::format(L"vn_{}_touchedSound", name);
        if (CObjHelper::getObjWithName_andOfType(touchedName, {NType::sound_effect}, false).foundEntity &&
            CCommandMgr::Exists())
            CUIHelper::RunSoundLine(touchedName,
                                    fmt::format(L"{} {} {}",
                                                CCommandMgr::GetInstance().Commands().fadeout->getCommandToken(),
                                                touchedName, 200));
        const std::wstring clickedName = fmt::format(L"vn_{}_clickedSound", name);
        CUIHelper::RunSoundLine(clickedName, fmt::format(L"soundEffect {} {}", clickedName, sound));
    };
    CUIHelper::QueueSound(name, play, false);
}

void NButton::ClickStep()
{
    if (!CoreHelper::CoreVars().gameplaymode.load())
        return;
    if (const std::optional<std::wstring> prefix = GroupByMembership(getName())) {
        CoreHelper::SysVars().btn_wait_group_prefixes.getCurValMod()[*prefix].one_clicked = true;
        GetState().GetComponent<CClickable>().GetData().state_forced = CClickable::State::clicked_up;
    }
    if (triggerType == BtnTriggerType::backlog_jump)
        execBacklogJump();
    else if (triggerType == BtnTriggerType::backlog_voice)
        execBacklogVoiceReplay();
}

int32_t NButton::BacklogRow()
{
    NBacklog* backlog = CUIHelper::Backlog();
    if (!backlog || !CoreHelper::SysVars().backlog_showing.getCurVal())
        return -1;
    if (!backlog->GetTargetTextbox())
        return -1;
    if (triggerType == BtnTriggerType::backlog_jump) {
        const NBacklog::JumpInView entry = backlog->GetJumpsInView(_backlog_id);
        return entry.jump.empty() ? -1 : entry.row;
    }
    if (triggerType == BtnTriggerType::backlog_voice) {
        const NBacklog::VoiceInView entry = backlog->GetVoicesInView(_backlog_id);
        return entry.voice.voice_file.empty() ? -1 : entry.row;
    }
    return -1;
}

bool NButton::PlaceInBacklog()
{
    const int32_t row = BacklogRow();
    if (row == -1)
        return false;
    const std::shared_ptr<NTextbox> box = CUIHelper::Backlog()->GetTargetTextbox();
    sTextbox& boxState = box->GetState();
    const auto lineHeight = static_cast<float>(boxState.getTextLineSize());
    SysVars& vars = CoreHelper::SysVars();
    const bool jump = triggerType == BtnTriggerType::backlog_jump;
    CoreMath::Vector2<int> offset =
        jump ? vars.backlog_button_offset_jump.getCurVal() : vars.backlog_button_offset_voice.getCurVal();
    if (jump && offset.x() == 0)
        offset = {-100, offset.y()};
    const CoreMath::Vector2f topLeft = boxState.GetComponent<CTransform>().getZavPositionTLXY();
    sButton& record = GetState();
    const TextureInfo info = record.GetComponent<CSpriteAnimationCtrl>().GetCurrentTextureInfo();
    const CoreMath::Vector2i size = info.texture ? info.texture->getSize() : CoreMath::Vector2i{};
    record.GetComponent<CTransform>().SetXY(
        static_cast<float>(offset.x()) + (topLeft.x() - static_cast<float>(size.x())),
        static_cast<float>(row + 1) * lineHeight + topLeft.y() - static_cast<float>(size.y()) +
            static_cast<float>(offset.y()));
    CColour& colour = record.GetComponent<CColour>();
    CoreMath::Colour drawn = colour.GetVal();
    drawn.a = boxState.GetComponent<CColour>().GetVal().a;
    colour.SetRaw(drawn);
    return true;
}

void NButton::execBacklogVoiceReplay()
{
    NBacklog* backlog = CUIHelper::Backlog();
    if (!backlog || !CoreMgr::Exists())
        return;
    const BacklogVoiceInfo voice = backlog->GetVoicesInView(_backlog_id).voice;
    if (voice.voice_file.empty())
        return;
    CoreMgr::GetInstance().PushEventFunction_immediate(
        EventFunction::Persistent(L"NButton::execBacklogVoiceReplay",
                                  [voice] {
                                      if (!CCommandMgr::Exists() || !CoreHelper::SysVars_Exists())
                                          return;
                                      // Tokens, not text: empty texts keep their places.
                                      NCommands::PlayVoice(
                                          NCommands::MakeVoiceLine(
                                              {CCommandMgr::GetInstance().Commands().voice->getCommandToken(),
                                               L"vn_sysVoice_backlogReplay", voice.voice_file, voice.volume_var,
                                               voice.volume_on_var},
                                              ParseType::backlog_replay),
                                          false, CoreHelper::SysVars().backlog_overwrite_playing_voices.getCurVal());
                                  }),
        EventFunctionPushMode::unique_id);
}

void NButton::execBacklogJump()
{
    NBacklog* backlog = CUIHelper::Backlog();
    if (!backlog || !CoreMgr::Exists())
        return;
    const std::wstring jump = backlog->GetJumpsInView(_backlog_id).jump;
    if (jump.empty())
        return;
    CLogMgr::Log(CLogMgr::verbose, fmt::format(L"exec backlog jump for id: {}", jump));
    CoreMgr::GetInstance().PushEventFunction_immediate(EventFunction::BacklogJump(L"NButton::execBacklogJump",
                                                                                  [jump] {
                                                                                      if (CGameStateMgr::Exists())
                                                                                          CGameStateMgr::GetInstance()
                                                                                              .rollback_to_point(jump);
                                                                                  }),
                                                       EventFunctionPushMode::unique_id);
}

void NButton::Update(double ms)
{
    StateObj<sButton>::Update(ms);
    const BtnState cur = _btn_state.getCurVal();
    // The condition is evaluated once a frame: it may call script functions.
    if (IsHighlighted()) {
        if (TakesState())
            ApplyBtnState(BtnState::highlighted, true);
    } else if (cur == BtnState::highlighted)
        Init_BtnState();
    if (_backlog_id >= 0)
        PlaceInBacklog();
}

void NButton::Draw(double ms)
{
    if (_backlog_id >= 0 && !PlaceInBacklog())
        return;
    _sprite_buffer->UpdateRenderState(*this, ms);
}

void NButton::OnRunStateTerminated()
{
    if (const std::optional<std::wstring> prefix = GroupByMembership(getName()))
        CoreHelper::SysVars().btn_wait_group_prefixes.getCurValMod()[*prefix].names.erase(getName());
    StateObj<sButton>::OnRunStateTerminated();
}

}  // namespace zav
