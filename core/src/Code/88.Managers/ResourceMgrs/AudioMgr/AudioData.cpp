/*
 * Turns one in-memory audio file into an OpenAL buffer. The ending of the path picks an importer,
 * which decodes the whole stream; the samples are uploaded once and then dropped, while the stream
 * is kept so that they can be decoded again on request. A set _stream marks a finished load and
 * _init a finished upload. Loop regions come in milliseconds and become frames through the loaded
 * frequency, so the load has to come first.
 */
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/ContentSignature.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Audio/Error.h"
#include "Platform/Audio/Importer.h"

namespace zav {

std::string get_importer_name(const NStream& stream)
{
    const std::wstring& path = stream.GetFilepath().GetFilepathFromTop();
    const std::size_t dot = path.rfind(L'.');
    // The match is case-sensitive: "a.b.ogg" gives "ogg", but "a.OGG" is unsupported. Without a
    // dot the whole path is compared.
    const std::wstring extension = dot == std::wstring::npos ? path : path.substr(dot + 1);
    if (extension == L"ogg")
        return "VorbisAudioImporter";
    if (extension == L"flac")
        return "FlacAudioImporter";
    if (extension == L"wav")
        return "WavAudioImporter";
    if (extension == L"mp3")
        return "Mp3AudioImporter";
    CLogMgr::Log(CLogMgr::error, fmt::format(L"AudioData::loadFromStream. unsupported format: {}", path));
    return {};
}

namespace {

// A buffer name needs a current context.
Audio::Buffer NewBuffer()
{
    CAudioMgr::MakeContextCurrent();
    return Audio::Buffer();
}

}  // namespace

AudioData::AudioData() : _buffer(NewBuffer()) {}

AudioData::~AudioData()
{
    // The name is set only at the end of a successful load, so an object that never loaded has no
    // count to take back.
    if (!_name.empty())
        RemoveMemoryCount(_size, _name);
}

bool AudioData::loadFromStream(const std::shared_ptr<NStream>& stream)
{
    if (!stream) {
        CHECK(stream);
        return false;
    }
    // One object takes one successful load. A failed one leaves _stream empty, so it may be tried
    // again.
    if (_stream) {
        CHECK(!_stream);
        return false;
    }
    if (!CAudioMgr::IsReady()) {
        CLogMgr::Log(CLogMgr::error, std::wstring(L"audio manager not ready. cannot load audio"));
        return false;
    }
    const std::string importer_name = get_importer_name(*stream);
    if (importer_name.empty())
        return false;
    const std::unique_ptr<Audio::Importer> importer = Audio::Importer::create(importer_name);
    if (!importer) {
        CHECK(importer);
        return false;
    }
    const std::string& bytes = stream->GetData();
    const std::wstring& path = stream->GetFilepath().GetFilepathFromTop();
    // The importer is picked by the name's ending; a decoder given another kind may make noise of it.
    if (const std::wstring why = ContentSignature::Mismatch(path, bytes); !why.empty()) {
        _loadError = fmt::format(L"audio unreadable: '{}': {}", path, why);
        return false;
    }
    if (!importer->openData({bytes.data(), bytes.size()})) {
        _loadError = fmt::format(L"audio unreadable: '{}': {}", path, NHelper::s2ws(importer->error()));
        return false;
    }
    const auto format = importer->format();
    if (!format) {
        _loadError = fmt::format(L"AudioData::loadFromStream. unsupported channel count {} (mono or stereo only): {}",
                                 importer->channelCount(), path);
        return false;
    }
    _loadError.clear();

    // Every refusal has returned by now, so a failed load changes nothing but _loadError. The
    // format, frequency and samples must be in place before getBuffer, which uploads from them.
    _stream = stream;
    _data = importer->data();
    _format = *format;
    _frequency = importer->frequency();
    getBuffer();
    _name = create_unique_resource_name(fmt::format(L"AudioData_{}", _stream->GetFilepath().GetFilepathFromTop()));
    AddMemoryCount(static_cast<uint64_t>(_buffer.size()), _name);
    return true;
}

Audio::Buffer& AudioData::getBuffer()
{
    if (!_init) {
        _size = _data.size();
        _buffer.setData(_format, _data.data(), _data.size(), _frequency);
        // Swapping with an empty vector frees the memory; clear() would keep the capacity.
        std::vector<char>().swap(_data);
        _init = true;
    }
    return _buffer;
}

AudioData& AudioData::getBufferData()
{
    if (!_init)
        CHECK(_init);
    // Without a stream there is nothing to decode, and a copy that is already there is reused.
    if (!_data.empty() || !_stream)
        return *this;
    const std::string importer_name = get_importer_name(*_stream);
    if (importer_name.empty()) {
        CHECK(!importer_name.empty());
        return *this;
    }
    const std::unique_ptr<Audio::Importer> importer = Audio::Importer::create(importer_name);
    if (!importer) {
        CHECK(importer);
        return *this;
    }
    const std::string& bytes = _stream->GetData();
    // The new decode must have the format of the uploaded one, since GetFormat describes both.
    if (!importer->openData({bytes.data(), bytes.size()}) || importer->format() != _format) {
        ReportFailedCheck("importer->openData({ _stream->getData().c_str(), _stream->getData().size() })", __FILE__,
                          __LINE__, __func__, "");
        return *this;
    }
    // _init is already set, so getBuffer will not upload this copy or release it.
    _data = importer->data();
    return *this;
}

int32_t AudioData::MsToFrames(int32_t ms, int32_t frequency)
{
    // The fraction is cut off: 15 ms at 44100 Hz is about 661.5 and gives 661 frames.
    const double frames = std::trunc(static_cast<float>(ms) * (static_cast<float>(frequency) / 1000.0f));
    // Clamped as a double because casting an out-of-range value is undefined: 50000000 ms at 48000
    // Hz would be 2400000000 frames and becomes INT32_MAX.
    return static_cast<int32_t>(std::clamp(frames, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

bool AudioData::setLoopPoints(int32_t start_ms, int32_t end_ms)
{
    const int32_t start = MsToFrames(start_ms, _frequency);
    const int32_t end = MsToFrames(end_ms, _frequency);
    // Only this call's refusal counts.
    (void)Audio::takeError();
    _buffer.setLoopPoints(start, end);
    const ALenum error = Audio::takeError();
    if (error == AL_NO_ERROR)
        return true;
    ZAV_LOG_ERROR(L"loop region {} to {} ms (frames {} to {} of {}) refused for '{}'. the loop points stay as they were. "
                  L"error: {}",
                  start_ms, end_ms, start, end, _buffer.lengthInFrames(), getFilepath().GetFilepathFromTop(),
                  NHelper::s2ws(Audio::errorName(error)));
    return false;
}

bool AudioData::HasLoopPoints(int32_t start_ms, int32_t end_ms)
{
    const Audio::Buffer& buffer = getBuffer();
    // The wanted region goes through the buffer's own clamp first; raw frames that the clamp
    // alters would otherwise never compare equal.
    return buffer.loopPoints() == buffer.clampLoopPoints(MsToFrames(start_ms, _frequency), MsToFrames(end_ms, _frequency));
}

NFilepath AudioData::getFilepath() const { return _stream ? _stream->GetFilepath() : NFilepath(); }

}  // namespace zav
