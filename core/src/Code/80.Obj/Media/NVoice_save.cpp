// The voice in saves: a voice plays once, so the sound's save writes nothing for it; a node of its
// type loads only when it says the voice looped.
#include "Code/80.Obj/Media/NVoice.h"

namespace zav {

std::shared_ptr<NVoice> NVoice::CreateFromData(const pugi::xml_node& obj_node)
{
    return CreateLoopingFromData<NVoice>(
        obj_node, StreamLifetime::dont_cache);
}

}  // namespace zav
