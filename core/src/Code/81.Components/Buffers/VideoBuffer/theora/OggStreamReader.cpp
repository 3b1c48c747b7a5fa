/*
 * Adapts a stream held in memory to the callback interface the decoder pulls from: the callbacks
 * get back to their StreamSource through reader->source, which OggStreamReader_Open sets.
 */
#include "Code/81.Components/Buffers/VideoBuffer/theora/OggStreamReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Code/88.Managers/ResourceMgrs/00/NStream.h"

namespace zav {

namespace {

// The stream's bytes never change while a reader holds it.
struct StreamSource {
    OggReader reader;
    std::shared_ptr<NStream> stream;
    size_t position = 0;
};

int64_t Read(OggReader* reader, void* to, size_t count)
{
    auto* source = static_cast<StreamSource*>(reader->source);
    const std::string& bytes = source->stream->GetData();
    // Clamped to what is left: at position 8 of 10 bytes, a count of 4 gives 2, and the next call
    // gives 0.
    const size_t n = std::min(count, bytes.size() - source->position);
    std::memcpy(to, bytes.data() + source->position, n);
    source->position += n;
    return static_cast<int64_t>(n);
}

void Close(OggReader* reader)
{
    // The reader is a member of the object deleted here, so its pointer is dead afterwards.
    delete static_cast<StreamSource*>(reader->source);
}

}  // namespace

OggReader* OggStreamReader_Open(std::shared_ptr<NStream> stream)
{
    if (!stream)
        return nullptr;
    auto* source = new (std::nothrow) StreamSource;
    if (source == nullptr)
        return nullptr;
    source->stream = std::move(stream);
    source->reader.read = Read;
    source->reader.close = Close;
    source->reader.source = source;
    return &source->reader;
}

}  // namespace zav
