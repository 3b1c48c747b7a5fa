#include "Code/80.Obj/Sprite/SoundSprite/NSoundSprite.h"

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBuffer.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/90.Utility/Check.h"

namespace zav {

sSoundSprite::sSoundSprite()
{
    AddPictureComponents(2);
    AddComponent<CMask>();
    AddComponent<CShaderCtrl>();
}

NSoundSprite::NSoundSprite(const std::wstring& name) : StateObj<sSoundSprite>(NType::sound_cg, name) {}

NSoundSprite::~NSoundSprite() = default;

std::shared_ptr<NSoundSprite> NSoundSprite::Create(const std::wstring& name, const std::wstring& sound_obj_name,
                                                   int32_t judge_interval_ms, int32_t relative_offset_ms,
                                                   const std::vector<std::pair<int32_t, std::wstring>>& infos,
                                                   int32_t transition_type)
{
    if (infos.empty())
        return nullptr;
    if (!CObjHelper::getObjWithName_andOfType(sound_obj_name, CObjHelper::AudioTypes(), true).is_valid_search) {
        ZAV_LOG_ERROR(L"{} is not an audio object", sound_obj_name);
        return nullptr;
    }
    if (infos.size() < 2) {
        CHECK_FAILED("infos.size() >= 2");
        return nullptr;
    }
    auto obj = std::make_shared<NSoundSprite>(name);
    obj->_sound_obj_name = sound_obj_name;
    obj->_judge_next_frame_time_ms = judge_interval_ms;
    obj->_time_passed_since_texture_change_ms = judge_interval_ms;
    obj->_judge_relative_offset_ms = relative_offset_ms;
    obj->_transition_type = transition_type;
    for (const auto& [amplitude, image] : infos)
        obj->_image_thresholds[amplitude] = image;
    if (!obj->LoadDefaultTexture())
        return nullptr;
    sSoundSprite& record = obj->GetState();
    const TextureInfo info = record.GetComponent<CSpriteAnimationCtrl>().GetCurrentTextureInfo();
    record.GetComponent<CTransform>().SetBoundsCentered(info.render_size);
    obj->Update(0.0);
    return obj;
}

bool NSoundSprite::LoadDefaultTexture()
{
    const auto iter = _image_thresholds.lower_bound(0);
    if (iter == _image_thresholds.end()) {
        CHECK_FAILED("iter != _image_thresholds.end()");
        return false;
    }
    CSpriteAnimationCtrl& animation = GetState().GetComponent<CSpriteAnimationCtrl>();
    // Already shown: nothing to load again on every unbound update.
    if (animation.getAnimationName() == iter->second)
        return true;
    return animation.loadTextureFromFile(iter->second);
}

std::wstring NSoundSprite::ImageForAmplitude(int32_t amplitude) const
{
    if (_image_thresholds.empty())
        return {};
    auto iter = _image_thresholds.upper_bound(amplitude);
    if (iter == _image_thresholds.begin())
        return iter->second;
    return std::prev(iter)->second;
}

bool NSoundSprite::BindSoundObj()
{
    _sound_obj.reset();
    const CObjHelper::ObjSearchResult search =
        CObjHelper::getObjWithName_andOfType(_sound_obj_name, CObjHelper::AudioTypes(), true);
    if (!search.is_valid_search) {
        ZAV_LOG_ERROR(L"{} is not an audio object", _sound_obj_name);
        return false;
    }
    if (!search.foundEntity)
        return true;
    const CSoundPlayer* player = search.foundEntity->GetAbstractState().TryGetComponent<CSoundPlayer>();
    if (!player) {
        CHECK_FAILED("search.foundEntity->GetAbstractState().HasComponent<CSoundPlayer>()");
        return false;
    }
    if (!player->GetPlayer()) {
        CHECK_FAILED("search.foundEntity->GetObjComponent<CSoundPlayer>().GetPlayer()");
        return false;
    }
    _sound_obj = search.foundEntity;
    return true;
}

void NSoundSprite::Update(double ms)
{
    StateObj<sSoundSprite>::Update(ms);
    if (!_sound_obj && !LoadDefaultTexture()) {
        CHECK_FAILED("LoadDefaultTexture()");
        return;
    }
    if (_judge_next_frame_time_ms > _time_passed_since_texture_change_ms) {
        _time_passed_since_texture_change_ms += ms;
        return;
    }
    _time_passed_since_texture_change_ms = 0.0;
    if ((!_sound_obj || _sound_obj->GetRunState() != NRunState::running) && !BindSoundObj())
        return;
    if (!_sound_obj)
        return;
    SoundPlayer* player = _sound_obj->GetAbstractState().GetComponent<CSoundPlayer>().GetPlayer();
    if (!player)
        return;
    CSpriteAnimationCtrl& animation = GetState().GetComponent<CSpriteAnimationCtrl>();
    if (_transition_type == 1) {
        const auto ahead = static_cast<int32_t>(_judge_relative_offset_ms + _judge_next_frame_time_ms);
        animation.StartImageTransition(ImageForAmplitude(player->getCurAmplitude(ahead)), L"",
                                       _judge_next_frame_time_ms, false);
    } else {
        animation.loadTextureFromFile(ImageForAmplitude(player->getCurAmplitude(_judge_relative_offset_ms)));
    }
}

void NSoundSprite::Draw(double ms)
{
    if (!_sprite_buffer)
        _sprite_buffer = std::make_shared<CSpriteBuffer>();
    _sprite_buffer->UpdateRenderState(*this, ms);
}

}  // namespace zav
