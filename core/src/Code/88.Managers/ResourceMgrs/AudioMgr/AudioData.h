// One audio file decoded whole into one OpenAL buffer, shared by the players that play it. The
// decoded bytes leave memory once uploaded; the amplitude query decodes a second copy on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Platform/Audio/Buffer.h"

namespace zav {

class NStream;

// "VorbisAudioImporter", "FlacAudioImporter", "WavAudioImporter" or "Mp3AudioImporter" by the text
// after the path's last '.'; empty, after an error entry, for anything else.
std::string get_importer_name(const NStream& stream);

class AudioData {
public:
    // Makes the audio context first when the device is open and it does not exist yet.
    AudioData();
    // Takes its memory count back; the buffer is deleted while the audio context exists.
    ~AudioData();
    AudioData(const AudioData&) = delete;
    AudioData& operator=(const AudioData&) = delete;

    // Decodes the stream and uploads it. False when the audio manager is not ready, the format is
    // not supported, the decoder refuses the bytes or the file is neither mono nor stereo. Any
    // thread: the audio context is current for the whole process.
    bool loadFromStream(const std::shared_ptr<NStream>& stream);
    // The error line of a failed decode, naming the file and the decoder's reason; not logged here.
    const std::wstring& LoadError() const { return _loadError; }

    // The buffer, uploading the decoded bytes the first time.
    Audio::Buffer& getBuffer();
    // The object with its decoded copy in GetData, decoding the stream again when there is none.
    // The copy stays empty when the decode fails.
    AudioData& getBufferData();
    const std::vector<char>& GetData() const { return _data; }

    // Sets the loop region on the buffer (no source may hold it meanwhile). A region OpenAL refuses
    // is logged with the file and the region, and the buffer keeps its old one; false then.
    bool setLoopPoints(int32_t start_ms, int32_t end_ms);
    // Whether the buffer's region is the one setLoopPoints would set for these times.
    bool HasLoopPoints(int32_t start_ms, int32_t end_ms);

    // The stream's path; the undefined path before a load.
    NFilepath getFilepath() const;
    // The name of the memory count; empty before a load.
    const std::wstring& GetName() const { return _name; }
    uint64_t GetSize() const { return _size; }
    int32_t GetFrequency() const { return _frequency; }
    Audio::BufferFormat GetFormat() const { return _format; }

    // Milliseconds to sample frames: trunc(ms x (frequency / 1000)) in single precision, kept within
    // 32 bits.
    static int32_t MsToFrames(int32_t ms, int32_t frequency);

private:
    std::vector<char> _data;
    Audio::Buffer _buffer;
    Audio::BufferFormat _format = Audio::BufferFormat::Mono16;
    int32_t _frequency = 0;
    std::shared_ptr<NStream> _stream;
    std::wstring _name;
    std::wstring _loadError;
    bool _init = false;
    uint64_t _size = 0;
};

}  // namespace zav
