#include "Platform/Spine/SkeletonBinary.h"

#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

std::shared_ptr<SkeletonData> SkeletonBinary::readSkeletonData(const unsigned char* /*data*/, std::size_t /*length*/)
{
    _error = "binary skeletons are not read";
    return nullptr;
}

}  // namespace zav::Spine
