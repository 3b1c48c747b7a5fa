#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferAbstract.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Code/80.Obj/Media/NMovie.h"
#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferImpl.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/Context.h"

namespace zav {

namespace {

// Video black: Y' 16, Cb and Cr 128. All zero would convert to a strong green.
constexpr uint8_t kBlackLuma = 16;
constexpr uint8_t kNeutralChroma = 128;
// A side no movie of a visual novel reaches; larger ones come from damaged or hostile files.
constexpr int32_t kMaxPictureSide = 8192;

std::shared_ptr<Texture> MakePlane(CoreMath::Vector2i size, uint8_t fill)
{
    auto texture = std::make_shared<Texture>();
    texture->setMemoryCounted(false);
    std::vector<uint8_t> bytes(static_cast<size_t>(size.x()) * static_cast<size_t>(size.y()), fill);
    if (!texture->loadFromData(Image::Image2D(Image::PixelStorage(1), Image::PixelFormat::R8Unorm,
                                              glm::ivec2(size.x(), size.y()), std::move(bytes))))
        return nullptr;
    return texture;
}

}  // namespace

VideoBufferAbstract::VideoBufferAbstract()
{
    // The source needs the process's audio context, which the first sound made so far; a movie may
    // be the first thing heard. Without a device the source stays empty and the movie is silent.
    if (CAudioMgr::Exists() && CAudioMgr::MakeContextCurrent())
        _audio.source = Audio::Source();
}

VideoBufferAbstract::~VideoBufferAbstract()
{
    try {
        UncountPlanes();
    } catch (...) {
        // Queuing the removal could not allocate; the budget keeps a stale record rather than abort.
    }
    // OpenAL keeps a buffer that is still queued: the source lets them go first.
    _audio.source.stop();
    _audio.source.setBuffer(nullptr);
}

void VideoBufferAbstract::Play()
{
    _playState = PlayState::playing;
    if (_audio_started)
        _audio.source.play();
}

void VideoBufferAbstract::Pause()
{
    _playState = PlayState::paused;
    if (_audio_started)
        _audio.source.pause();
}

void VideoBufferAbstract::DropQueuedAudio()
{
    _audio.source.stop();
    _audio.source.setBuffer(nullptr);
    for (Audio::Buffer* buffer : _audio.all_buffers) {
        if (std::find(_audio.free_buffer_ids.begin(), _audio.free_buffer_ids.end(), buffer->id()) ==
            _audio.free_buffer_ids.end())
            _audio.free_buffer_ids.push_back(buffer->id());
    }
    _audio.samples.clear();
    _audio_started = false;
}

bool VideoBufferAbstract::openFromStream(std::shared_ptr<NStream> stream, bool loop)
{
    const bool probed = stream && stream.get() == _probed_stream && loop == _probed_loop;
    _probed_stream = nullptr;
    if (!probed)
        _probe_succeeded = Probe(std::move(stream), loop);
    return _probe_succeeded && FinishOpen();
}

void VideoBufferAbstract::ProbeAhead(std::shared_ptr<NStream> stream, bool loop)
{
    _probed_stream = stream.get();
    _probed_loop = loop;
    _probe_succeeded = Probe(std::move(stream), loop);
}

const NFilepath& VideoBufferAbstract::getFilepath() const
{
    static const NFilepath undefined;
    if (!_stream) {
        CHECK(_stream);
        return undefined;
    }
    return _stream->GetFilepath();
}

bool VideoBufferAbstract::Init(CoreMath::Vector2i size)
{
    _size = size;
    if (size.x() <= 0 || size.y() <= 0)
        return false;
    _texture_y = MakePlane(size, kBlackLuma);
    if (!_texture_y) {
        CHECK_FAILED("_texture_y->loadFromData(Magnum::Image2D(pixel_storage, pixel_format, Magnum::Vector2i(_size.x, "
                     "_size.y), std::move(_pixelBuffer)))");
        return false;
    }
    const CoreMath::Vector2i half(size.x() / 2, size.y() / 2);
    _texture_cb = MakePlane(half, kNeutralChroma);
    if (!_texture_cb) {
        CHECK_FAILED("_texture_cb->loadFromData(Magnum::Image2D(pixel_storage, pixel_format, "
                     "Magnum::Vector2i(_size.x / 2, _size.y / 2), std::move(_pixelBuffer)))");
        return false;
    }
    _texture_cr = MakePlane(half, kNeutralChroma);
    if (!_texture_cr) {
        CHECK_FAILED("_texture_cr->loadFromData(Magnum::Image2D(pixel_storage, pixel_format, "
                     "Magnum::Vector2i(_size.x / 2, _size.y / 2), std::move(_pixelBuffer)))");
        return false;
    }
    CountPlanes();
    _impl = std::make_shared<VideoBufferImpl>(static_cast<float>(size.x()), static_cast<float>(size.y()), false,
                                              true);
    if (_size_listener)
        _size_listener(size);
    return true;
}

void VideoBufferAbstract::CountPlanes()
{
    UncountPlanes();
    // Every frame keeps the planes' sizes, so what Init made is what they hold from now on.
    _memory_counted = _texture_y->getMemorySize() + _texture_cb->getMemorySize() + _texture_cr->getMemorySize();
    const std::wstring path = _stream ? _stream->GetFilepath().GetFilepathFromTop() : std::wstring(L"movie");
    _memory_name = create_unique_resource_name(L"MoviePlanes_" + path);
    AddMemoryCount(_memory_counted, _memory_name);
}

void VideoBufferAbstract::UncountPlanes()
{
    if (_memory_name.empty())
        return;
    RemoveMemoryCount(_memory_counted, _memory_name);
    _memory_name.clear();
    _memory_counted = 0;
}

bool VideoBufferAbstract::PrepareDrawing()
{
    if (!Gfx::Context::hasCurrent())
        return false;
    VideoBufferImpl::PrepareProgram();
    // Sides that are not powers of two, as most movies' are: the driver's code differs for them.
    const std::shared_ptr<Texture> luma = MakePlane({6, 6}, kBlackLuma);
    const std::shared_ptr<Texture> cb = MakePlane({3, 3}, kNeutralChroma);
    const std::shared_ptr<Texture> cr = MakePlane({3, 3}, kNeutralChroma);
    const bool drew = luma && cb && cr && VideoBufferImpl::WarmUp(*luma, *cb, *cr);
    // A movie is no plain sprite quad: a depth-tested layer that holds one goes through the main
    // target, which the frame then copies into the window.
    const bool copied = CRenderMgr::Exists() && CRenderMgr::GetInstance().PrepareCopiedFrame();
    return drew || copied;
}

int32_t VideoBufferAbstract::MaxPictureSide()
{
    const int context_limit = Gfx::Context::maxTextureSize();
    return context_limit > 0 ? std::min(context_limit, kMaxPictureSide) : kMaxPictureSide;
}

bool VideoBufferAbstract::InitDeclared(CoreMath::Vector2i size)
{
    if (size.x() <= 0 || size.y() <= 0)
        return false;
    const int32_t limit = MaxPictureSide();
    if (size.x() > limit || size.y() > limit)
        return true;
    return Init(size);
}

bool VideoBufferAbstract::FitPicture(CoreMath::Vector2i size)
{
    if (_pictures_refused)
        return false;
    if (size == _size && _texture_y)
        return true;
    const int32_t limit = MaxPictureSide();
    // Below 2 a chroma plane would have no side.
    if (size.x() < 2 || size.y() < 2 || size.x() > limit || size.y() > limit) {
        RefusePictures(fmt::format(L"movie picture of {} x {} refused: sides from 2 to {} are shown", size.x(),
                                   size.y(), limit));
        return false;
    }
    if (Init(size))
        return true;
    RefusePictures(fmt::format(L"movie picture of {} x {} could not be made", size.x(), size.y()));
    return false;
}

void VideoBufferAbstract::RefusePictures(const std::wstring& error)
{
    if (_pictures_refused)
        return;
    _pictures_refused = true;
    const std::wstring path = _stream ? _stream->GetFilepath().GetFilepathFromTop() : std::wstring();
    CLogMgr::Log(CLogMgr::error, fmt::format(L"{}: '{}'", error, path));
    DropQueuedAudio();
}

void VideoBufferAbstract::update_byte_texture(Texture& texture, const uint8_t* plane, CoreMath::Vector2i plane_size)
{
    const CoreMath::Vector2i texture_dimensions = texture.getSize();
    if (texture_dimensions.x() > plane_size.x()) {
        CHECK_FAILED("texture_dimensions.x() <= frame_size.x");
        return;
    }
    if (texture_dimensions.y() > plane_size.y()) {
        CHECK_FAILED("texture_dimensions.y() <= frame_size.y");
        return;
    }
    const size_t width = static_cast<size_t>(texture_dimensions.x());
    const size_t height = static_cast<size_t>(texture_dimensions.y());
    std::vector<uint8_t> pixels(width * height);
    for (size_t row = 0; row < height; ++row)
        std::memcpy(pixels.data() + row * width, plane + row * static_cast<size_t>(plane_size.x()), width);
    if (!texture.loadFromData(Image::Image2D(Image::PixelStorage(1), Image::PixelFormat::R8Unorm,
                                             glm::ivec2(texture_dimensions.x(), texture_dimensions.y()),
                                             std::move(pixels))))
        CHECK_FAILED("texture.loadFromData(Magnum::Image2D(pixel_storage, pixel_format, texture_dimensions, "
                     "std::move(_pixelBuffer)))");
}

void VideoBufferAbstract::RenderFrame(sMovie& state)
{
    if (!_impl || !_texture_y || !_texture_cb || !_texture_cr || !CCameraMgr::Exists())
        return;
    CRenderable& renderable = state.GetComponent<CRenderable>();
    CTransform& transform = state.GetComponent<CTransform>();
    const glm::mat4 matrix =
        CCameraMgr::GetInstance().GetTransformationProjectionMatrix(transform, renderable._camera_relationship);
    glm::vec4 colour(1.0f);
    if (const CColour* component = state.TryGetComponent<CColour>()) {
        const CoreMath::Colour value = component->GetVal();
        const float one = CoreMath::Colour::ValOne;
        colour = glm::vec4(value.r / one, value.g / one, value.b / one, value.a / one);
    }
    std::vector<NShader*> effects;
    if (const CShaderCtrl* shaders = state.TryGetComponent<CShaderCtrl>())
        effects = shaders->GetActiveShaders();
    _impl->Render(state, matrix, _size, *_texture_y, *_texture_cb, *_texture_cr, colour, effects);
}

void VideoBufferAbstract::SetVolume(float percent) { _audio.source.setGain(percent / 100.0f); }

void VideoBufferAbstract::UpdateAudioFormat()
{
    _audio.format = _audio.channels == 1 ? Audio::BufferFormat::MonoFloat : Audio::BufferFormat::StereoFloat;
}

void VideoBufferAbstract::audio_queue_new_sample(int32_t count)
{
    if (count <= 0) {
        CHECK_FAILED("sample_to_queue_length > 0");
        return;
    }
    // Without an audio device there is nothing to queue on.
    if (_audio.source.id() == 0)
        return;
    const int32_t processed = _audio.source.buffersProcessed();
    for (ALuint name : _audio.source.unqueueBuffers(processed)) {
        if (std::find(_audio.free_buffer_ids.begin(), _audio.free_buffer_ids.end(), name) ==
            _audio.free_buffer_ids.end())
            _audio.free_buffer_ids.push_back(name);
    }
    if (_audio.free_buffer_ids.empty()) {
        auto buffer = std::make_unique<Audio::Buffer>();
        const ALuint name = buffer->id();
        _audio.all_buffers.push_back(buffer.get());
        _audio.buffers[name] = std::move(buffer);
        _audio.free_buffer_ids.push_back(name);
    }
    // Taken out of the queue: left in, the next call would refill a buffer that is still playing.
    const ALuint audio_buffer_id = _audio.free_buffer_ids.front();
    _audio.free_buffer_ids.pop_front();
    const auto found = _audio.buffers.find(audio_buffer_id);
    if (found == _audio.buffers.end()) {
        CHECK_FAILED("_audio.buffers.contains(audio_buffer_id)");
        return;
    }
    const size_t values = std::min(static_cast<size_t>(count), _audio.samples.size());
    found->second->setData(_audio.format, _audio.samples.data(), values * sizeof(float), _audio.sample_rate);
    _audio.source.queueBuffer(*found->second);
}

}  // namespace zav
