// Picks the movie back end by the file name: ".webm" anywhere in the path plays through FFmpeg,
// else ".ogv" through Theora, else MPEG-1.
#pragma once

#include <memory>

#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"

namespace zav {

class VideoBufferAbstract;

// The new, unopened back end replaces the one target held.
void CreateVideoBuffer(std::unique_ptr<VideoBufferAbstract>& target, const NFilepath& path);

}  // namespace zav
