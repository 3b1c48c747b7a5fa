#include "Code/80.Obj/Sprite/TileChar/NTileChar.h"

#include <cmath>

#include "Code/81.Components/Location.h"
#include "Code/80.Obj/Sprite/TileObj/TileObjParts.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

sTileChar::sTileChar() { TileObjParts::AddComponents(*this); }

NTileChar::NTileChar(const std::wstring& name) : StateObj<sTileChar>(NType::tilemap_char, name) {}

NTileChar::~NTileChar() = default;

std::wstring NTileChar::IdleStateOf(int32_t direction)
{
    switch (direction) {
        case CTileConfiguration::left:
            return L"left.idle";
        case CTileConfiguration::right:
            return L"right.idle";
        case CTileConfiguration::up:
            return L"up.idle";
        default:
            return L"down.idle";
    }
}

std::shared_ptr<NTileChar> NTileChar::Create(const std::wstring& name, const std::wstring& filepath,
                                             const CoreMath::Vector2i& frame_size_px,
                                             const CoreMath::Vector2i& offset_from_tile_center, int32_t direction)
{
    auto character = std::make_shared<NTileChar>(name);
    if (frame_size_px.x() < 1 || frame_size_px.y() < 1)
        return nullptr;
    const NFilepath path = EvalZavPath(L"Images/", filepath);
    std::shared_ptr<Texture> texture =
        CTextureMgr::Exists() ? CTextureMgr::GetInstance().GetResource(path, StreamLifetime::temporary) : nullptr;
    if (!texture) {
        ZAV_LOG_ERROR(L"texture does not exist: {}", path.GetFilepathFromTop());
        return nullptr;
    }
    const CoreMath::Vector2i sheet = texture->getSize();
    if (sheet.x() < frame_size_px.x() || sheet.y() < 8 * frame_size_px.y()) {
        ZAV_LOG_ERROR(L"sheet '{}' of {} x {} pixels holds no eight rows of {} x {} frames", path.GetFilepathFromTop(),
                      sheet.x(), sheet.y(), frame_size_px.x(), frame_size_px.y());
        return nullptr;
    }
    character->_texture = std::move(texture);
    character->frame_size_px = frame_size_px;

    sTileChar& state = character->GetState(NStateGetMethod::PUSH);
    const int32_t columns = sheet.x() / frame_size_px.x();
    const wchar_t* names[] = {L"down.idle", L"up.idle", L"left.idle", L"right.idle",
                              L"down.walk", L"up.walk", L"left.walk", L"right.walk"};
    for (int32_t row = 0; row < 8; ++row)
        character->state_animation_infos[names[row]] = {row, columns, {1, row < 4 ? 3.0f : 2.0f}};

    CTileConfiguration& tile = state.GetComponent<CTileConfiguration>();
    tile._direction = direction;
    state._state_name = direction == CTileConfiguration::left   ? L"left.idle"
                        : direction == CTileConfiguration::up   ? L"up.idle"
                        : direction == CTileConfiguration::down ? L"down.idle"
                                                                : L"right.idle";
    character->CutFrame();
    CSpriteAnimationCtrl& animation = state.GetComponent<CSpriteAnimationCtrl>();
    animation.GetData().frames_total_duration_ms_override = TileObjParts::DefaultWalkSpeedMs();
    tile._offset_from_tile_center = offset_from_tile_center;
    const TextureInfo info = animation.GetCurrentTextureInfo();
    state.GetComponent<CTransform>().SetBoundsCentered(info.render_size);
    character->Update(0.0);
    return character;
}

int32_t NTileChar::WalkSpeed()
{
    const double speed = GetState().GetComponent<CSpriteAnimationCtrl>().GetData().frames_total_duration_ms_override;
    if (!std::isfinite(speed) || speed >= 2147483647.0 || speed <= -2147483648.0)
        return 0;
    return static_cast<int32_t>(speed);
}

double NTileChar::animation_total_time_ms(const StateAnimationInfo& info, int32_t walk_speed_ms,
                                          const AnimationTime& animation_time)
{
    switch (animation_time.type) {
        case 0:
            return animation_time.value;
        case 1:
            return static_cast<float>(walk_speed_ms) * animation_time.value;
        case 2:
            return static_cast<float>(info.total_frames) * animation_time.value;
        default:
            CHECK_FAILED("false");
            return 0.0;
    }
}

double NTileChar::CycleOf(const std::wstring& state_name)
{
    const auto found = state_animation_infos.find(state_name);
    if (found == state_animation_infos.end())
        return 0.0;
    return animation_total_time_ms(found->second, WalkSpeed(), found->second.animation_time);
}

void NTileChar::Update(double delta_ms)
{
    StateObj<sTileChar>::Update(delta_ms);
    sTileChar* state = &GetState();
    CTileConfiguration& tile = state->GetComponent<CTileConfiguration>();
    const CTweenCtrl& tweens = state->GetComponent<CTweenCtrl>();
    std::wstring candidate = state->_state_name;
    const auto walk = [&](TweenType type, int32_t less, const wchar_t* less_name, int32_t more,
                          const wchar_t* more_name) {
        for (const TweenInfo& tween : tweens.Tweens()) {
            if (tween.tweenType != type || tween.initVals.empty() || tween.destVals.empty())
                continue;
            const bool decreasing = tween.initVals[0] > tween.destVals[0];
            tile._direction = decreasing ? less : more;
            candidate = decreasing ? less_name : more_name;
        }
    };
    if (tweens.IsTweeningType({TweenType::TileMoveX}))
        walk(TweenType::TileMoveX, CTileConfiguration::left, L"left.walk", CTileConfiguration::right, L"right.walk");
    else if (tweens.IsTweeningType({TweenType::TileMoveY}))
        walk(TweenType::TileMoveY, CTileConfiguration::up, L"up.walk", CTileConfiguration::down, L"down.walk");
    else
        candidate = IdleStateOf(tile._direction);

    if (candidate != state->_state_name) {
        state = &GetState(NStateGetMethod::PUSH);
        state->_state_name = candidate;
        const auto found = state_animation_infos.find(candidate);
        const double cycle = CycleOf(candidate);
        const float frame = found != state_animation_infos.end() && found->second.total_frames > 0
                                ? static_cast<float>(cycle) / static_cast<float>(found->second.total_frames)
                                : 0.0f;
        // Back to the start of the new row's frame that holds the clock.
        if (frame > 0.0f && std::isfinite(frame))
            frame_time_passed_ms -= std::fmod(static_cast<float>(frame_time_passed_ms), frame);
        else
            frame_time_passed_ms = 0.0;
        const std::wstring_view name = candidate;
        state->GetComponent<CTileConfiguration>()._direction =
            name.starts_with(L"left")    ? CTileConfiguration::left
            : name.starts_with(L"right") ? CTileConfiguration::right
            : name.starts_with(L"up")    ? CTileConfiguration::up
                                         : CTileConfiguration::down;
    }
    const double cycle = CycleOf(state->_state_name);
    const CLocation* location = state->TryGetComponent<CLocation>();
    const bool advances = state->_state_name.find(L"idle") != std::wstring::npos ||
                          (location && location->IsInCurrentScreenspace()) ||
                          state->GetComponent<CTweenCtrl>().HasTweenInCurrentScreenspace();
    if (advances) {
        // A cycle of no length holds the clock at its first frame.
        const float clock = std::fmod(static_cast<float>(frame_time_passed_ms + delta_ms), static_cast<float>(cycle));
        frame_time_passed_ms = cycle > 0.0 && std::isfinite(clock) ? clock : 0.0;
    }
    CutFrame();
}

void NTileChar::CutFrame()
{
    sTileChar& state = GetState();
    auto found = state_animation_infos.find(state._state_name);
    if (found == state_animation_infos.end())
        found = state_animation_infos.find(IdleStateOf(state.GetComponent<CTileConfiguration>()._direction));
    if (found == state_animation_infos.end() || !_texture)
        return;
    const StateAnimationInfo& info = found->second;
    const CoreMath::Vector2i sheet = _texture->getSize();
    const float width = static_cast<float>(sheet.x()), height = static_cast<float>(sheet.y());
    const float fw = static_cast<float>(frame_size_px.x()), fh = static_cast<float>(frame_size_px.y());
    const double cycle = CycleOf(found->first);
    float column = 0.0f;
    if (cycle > 0.0 && info.total_frames > 0) {
        column = std::floor(static_cast<float>(frame_time_passed_ms) / static_cast<float>(cycle) *
                            static_cast<float>(info.total_frames));
        if (!(column >= 0.0f))
            column = 0.0f;
        if (column > static_cast<float>(info.total_frames - 1))
            column = static_cast<float>(info.total_frames - 1);
    }
    // Texture y counts from the bottom: row 0 is the sheet's top row.
    const float v = 1.0f - static_cast<float>(info.row_index + 1) * fh / height;
    state.GetComponent<CSpriteAnimationCtrl>().ResetAnimationData(_texture, {column * fw / width, v, fw / width, fh / height});
}

void NTileChar::Draw(double ms) { TileObjParts::Draw(*this, _sprite_buffer, ms); }

}  // namespace zav
