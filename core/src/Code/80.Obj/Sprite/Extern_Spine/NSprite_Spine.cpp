#include "Code/80.Obj/Sprite/Extern_Spine/NSprite_Spine.h"

#include <unordered_map>

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Buffers/VertexArrayBuffer.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/State_Animation.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/RenderMgr/FrameSignature.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Platform/Spine/AnimationState.h"
#include "Platform/Spine/AnimationStateData.h"
#include "Platform/Spine/Atlas.h"
#include "Platform/Spine/Skeleton.h"
#include "Platform/Spine/SkeletonBinary.h"
#include "Platform/Spine/SkeletonData.h"
#include "Platform/Spine/SkeletonJson.h"
#include "Platform/Spine/TextureLoader.h"
#include "Platform/Utf8.h"

namespace zav {

namespace {

// Puts engine textures into the atlas pages and holds them while the atlas uses them.
class MyTextureLoader : public Spine::TextureLoader {
public:
    ~MyTextureLoader() override { _textures.clear(); }

    void load(Spine::AtlasPage& page, const std::string& path) override
    {
        // A page that does not load stays without a texture: the texture cache has said why.
        std::shared_ptr<Texture> texture =
            CTextureMgr::GetInstance().GetResource(NFilepath(NHelper::s2ws(path)), StreamLifetime::temporary);
        if (!texture)
            return;
        page.texture = texture.get();
        _textures[texture->getName().GetFilepathFromTop()] = std::move(texture);
    }

    void unload(void* texture) override
    {
        if (texture)
            _textures.erase(static_cast<Texture*>(texture)->getName().GetFilepathFromTop());
    }

private:
    std::unordered_map<std::wstring, std::shared_ptr<Texture>> _textures;
};

// The file a script names under Images/, its resolved name kept in `resolved`: a save read back in
// another script's folder still names the file. Null, after an error, when it does not exist.
std::shared_ptr<NStream> ReadFile(const std::wstring& script_path, std::wstring& resolved)
{
    const NFilepath path = EvalZavPath(L"Images/", script_path);
    resolved = path.GetFilepathFromTop();
    std::shared_ptr<NStream> stream = CStreamLoadMgr::GetInstance().get_stream_createIfNone(
        path, StreamLifetime::temporary, CStreamLoadMgr::GetPath::data_dir);
    if (!stream && !CStreamLoadMgr::LoadRefusal().empty())
        ZAV_LOG_ERROR(L"file '{}' refused: {}", path.GetFilepathFromTop(), CStreamLoadMgr::LoadRefusal());
    else if (!stream)
        ZAV_LOG_ERROR(L"filepath: {} does not exist", path.GetFilepathFromTop());
    return stream;
}

constexpr float kDefaultMixSeconds = 0.2f;
// A queued animation starts at the next update.
constexpr float kQueueDelaySeconds = 0.01f;

}  // namespace

sSprite_Spine::sSprite_Spine()
{
    AddPictureComponents(3);
    AddComponent<CMask>();
    AddComponent<CShaderCtrl>();
    AddComponent<CState_Animation>();
}

NSprite_Spine::NSprite_Spine(const std::wstring& name) : StateObj<sSprite_Spine>(NType::extern_spine_cg, name) {}

NSprite_Spine::~NSprite_Spine()
{
    // The runtime's objects in their order; the atlas unloads its pages through the loader.
    _skeleton.reset();
    _animation_state.reset();
    _atlas.reset();
    _skeleton_data.reset();
    _animation_state_data.reset();
}

std::shared_ptr<NSprite_Spine> NSprite_Spine::Create(const std::wstring& name, const std::wstring& skeleton_path,
                                                     const std::wstring& atlas_path, const std::wstring& animation,
                                                     bool repeat)
{
    auto spine = std::make_shared<NSprite_Spine>(name);
    spine->GetState();

    const std::shared_ptr<NStream> atlas_stream = ReadFile(atlas_path, spine->_atlas_path);
    if (!atlas_stream)
        return nullptr;
    const std::wstring& atlas_text = spine->_atlas_path;
    const std::size_t slash = atlas_text.rfind(L'/');
    const std::wstring folder = slash == std::wstring::npos ? atlas_text : atlas_text.substr(0, slash);
    spine->_texture_loader = std::make_shared<MyTextureLoader>();
    const std::string& atlas_bytes = atlas_stream->GetData();
    spine->_atlas = std::make_shared<Spine::Atlas>(atlas_bytes.data(), atlas_bytes.size(), NHelper::ws2s(folder),
                                                   spine->_texture_loader.get(), true);
    if (!spine->_atlas->getError().empty()) {
        ZAV_LOG_ERROR(L"atlas: {} could not be loaded: {}", atlas_text, Utf8::DecodeEscaped(spine->_atlas->getError()));
        return nullptr;
    }

    const std::shared_ptr<NStream> skeleton_stream = ReadFile(skeleton_path, spine->_skeleton_path);
    if (!skeleton_stream)
        return nullptr;
    const std::wstring& skeleton_text = spine->_skeleton_path;
    const std::string& skeleton_bytes = skeleton_stream->GetData();
    std::string reason;
    if (skeleton_text.find(L"json") != std::wstring::npos) {
        Spine::SkeletonJson reader(spine->_atlas.get());
        spine->_skeleton_data = reader.readSkeletonData(skeleton_bytes);
        reason = reader.getError();
    } else {
        Spine::SkeletonBinary reader(spine->_atlas.get());
        spine->_skeleton_data = reader.readSkeletonData(
            reinterpret_cast<const unsigned char*>(skeleton_bytes.data()), skeleton_bytes.size());
        reason = reader.getError();
    }
    if (!spine->_skeleton_data) {
        ZAV_LOG_ERROR(L"skeleton data: {} could not be loaded: {}", skeleton_text, Utf8::DecodeEscaped(reason));
        return nullptr;
    }

    spine->_animation_state_data = std::make_shared<Spine::AnimationStateData>(spine->_skeleton_data);
    spine->_animation_state_data->setDefaultMix(kDefaultMixSeconds);
    spine->_skeleton = std::make_shared<Spine::Skeleton>(spine->_skeleton_data);
    spine->_animation_state = std::make_shared<Spine::AnimationState>(spine->_animation_state_data);

    CState_Animation& state = spine->GetState().GetComponent<CState_Animation>();
    state._state_name = animation;
    state._repeat = repeat;
    if (!spine->SyncState())
        return nullptr;
    Spine::Bone::setYDown(true);
    spine->Update(0.0);
    return spine;
}

bool NSprite_Spine::SyncState()
{
    CState_Animation& state = GetState().GetComponent<CState_Animation>();
    if (state._state_name == _applied_animation || !_skeleton_data)
        return false;
    const std::string name = NHelper::ws2s(state._state_name);
    if (!_skeleton_data->findAnimation(name)) {
        if (!state._state_name.empty())
            ZAV_LOG_ERROR(L"animation: {} does not exist", state._state_name);
        // The record shows what really plays.
        state._state_name = _applied_animation;
        return false;
    }
    const bool first = _applied_animation.empty();
    _applied_animation = state._state_name;
    if (first) {
        _animation_state->setAnimation(0, name, state._repeat);
    } else {
        Spine::TrackEntry* entry = _animation_state->addAnimation(0, name, state._repeat, kQueueDelaySeconds);
        entry->setMixDuration(static_cast<float>(state._transition_ms / 1000.0));
    }
    return true;
}

bool NSprite_Spine::HasAnimation(const std::wstring& name) const
{
    return _skeleton_data && _skeleton_data->findAnimation(NHelper::ws2s(name));
}

void NSprite_Spine::Update(double ms)
{
    StateObj<sSprite_Spine>::Update(ms);
    if (!_skeleton || GetState().GetComponent<CPlayable>().GetPlayState() == PlayState::paused)
        return;
    SyncState();
    // In double, as the tool steps: physics steps when a whole step of the clock has gathered.
    const double seconds = ms / 1000.0;
    _animation_state->update(seconds);
    _animation_state->apply(*_skeleton);
    _skeleton->update(seconds);
    _skeleton->updateWorldTransform(Spine::Physics_Update);
}

void NSprite_Spine::Draw(double /*ms*/)
{
    sSprite_Spine& record = GetState();
    if (!_skeleton)
        return;
    const CShaderCtrl* shaders = record.TryGetComponent<CShaderCtrl>();
    const std::vector<NShader*> effects = shaders ? shaders->GetActiveShaders() : std::vector<NShader*>{};
    const auto colour = [](uint32_t packed) {
        const auto channel = [packed](int shift) { return static_cast<float>((packed >> shift) & 0xFFu); };
        return CoreMath::Colour(channel(16), channel(8), channel(0), channel(24));
    };
    std::size_t index = 0;
    for (const Spine::RenderCommand* command = _renderer.render(*_skeleton); command; command = command->next, ++index) {
        _vertices.clear();
        for (std::size_t i = 0; i < command->numVertices(); ++i) {
            // Engine textures count v from the bottom.
            _vertices.push_back({command->positions[i * 2], command->positions[i * 2 + 1], command->uvs[i * 2],
                                 1.0f - command->uvs[i * 2 + 1], colour(command->colors[i]),
                                 colour(command->darkColors[i])});
        }
        _indices.assign(command->indices.begin(), command->indices.end());
        if (index == _vertex_array_buffers.size())
            _vertex_array_buffers.push_back(std::make_unique<CVertexArrayBuffer>());
        const CVertexArrayBuffer::RenderConfiguration configuration{static_cast<Texture*>(command->texture),
                                                                    to_zav_blendmode(command->blendMode)};
        _vertex_array_buffers[index]->Render(*this, _vertices, _indices, configuration, effects);
    }
}

void NSprite_Spine::AddDrawState(FrameSignature& signature)
{
    // The pose: what the skeleton draws changes while the records stay the same.
    if (!_skeleton)
        return;
    for (const Spine::Bone& bone : _skeleton->bones)
        for (const float value : {bone.a, bone.b, bone.c, bone.d, bone.worldX, bone.worldY})
            signature.Add(value);
    for (const Spine::Slot* slot : _skeleton->drawOrder) {
        signature.Add(static_cast<const void*>(slot->attachment));
        for (const float value : {slot->color.r, slot->color.g, slot->color.b, slot->color.a, slot->dark.r,
                                  slot->dark.g, slot->dark.b})
            signature.Add(value);
        // Deform keys and sequence frames change what a slot draws with its bones still.
        signature.Add(static_cast<float>(slot->sequenceIndex));
        for (const float value : slot->deform)
            signature.Add(value);
    }
    for (const std::unique_ptr<Spine::AtlasPage>& page : _atlas->getPages())
        signature.Add(static_cast<const Texture*>(page->texture));
}

BlendMode to_zav_blendmode(Spine::BlendMode mode)
{
    const wchar_t* preset = nullptr;
    switch (mode) {
    case Spine::BlendMode_Normal:
        preset = L"BlendAlpha";
        break;
    case Spine::BlendMode_Additive:
        preset = L"BlendAdd";
        break;
    case Spine::BlendMode_Multiply:
        preset = L"BlendMultiply";
        break;
    case Spine::BlendMode_Screen:
        preset = L"BlendScreen";
        break;
    }
    if (!preset) {
        ZAV_LOG_ERROR(L"to_zav_blendmode unhandled: {}", static_cast<int>(mode));
        return BlendMode::BlendAlpha();
    }
    return FindBlendPreset(preset).value_or(BlendMode::BlendAlpha());
}

}  // namespace zav
