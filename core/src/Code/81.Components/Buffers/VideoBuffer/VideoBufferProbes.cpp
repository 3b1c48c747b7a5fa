#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferProbes.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferAbstract.h"
#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferFactory.h"
#include "Code/88.Managers/ResourceMgrs/00/ContentSignature.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"

namespace zav {

namespace {

struct Probed {
    std::shared_ptr<NStream> stream;
    bool loop = false;
    std::unique_ptr<VideoBufferAbstract> buffer;
};

struct Store {
    std::mutex mutex;
    std::map<std::wstring, Probed> by_path;
};

Store& TheStore()
{
    static Store store;
    return store;
}

}  // namespace

void VideoBufferProbes::Probe(const NFilepath& path, std::shared_ptr<NStream> stream, bool loop)
{
    // The open that follows refuses such a file with its reason.
    if (!stream || !ContentSignature::Mismatch(path.GetFilepathFromTop(), stream->GetData()).empty())
        return;
    Probed probed{stream, loop, nullptr};
    CreateVideoBuffer(probed.buffer, path);
    probed.buffer->ProbeAhead(std::move(stream), loop);
    Probed replaced;
    {
        Store& store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        Probed& slot = store.by_path[path.GetFilepathFromTop()];
        replaced = std::move(slot);
        slot = std::move(probed);
    }
}

std::unique_ptr<VideoBufferAbstract> VideoBufferProbes::Take(const NFilepath& path,
                                                             const std::shared_ptr<NStream>& stream, bool loop)
{
    Probed taken;
    {
        Store& store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        const auto found = store.by_path.find(path.GetFilepathFromTop());
        if (found == store.by_path.end())
            return nullptr;
        taken = std::move(found->second);
        store.by_path.erase(found);
    }
    if (!stream || taken.stream != stream || taken.loop != loop)
        return nullptr;
    return std::move(taken.buffer);
}

}  // namespace zav
