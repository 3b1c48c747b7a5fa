#include "Code/81.Components/Buffers/ModelBuffer.h"

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"

namespace zav {

std::unique_ptr<CModelBuffer> CModelBuffer::CreateFromFile(const NFilepath& path)
{
    auto buffer = std::make_unique<CModelBuffer>();
    if (!buffer->loadModelFromFile(path))
        return nullptr;
    return buffer;
}

bool CModelBuffer::loadModelFromFile(const NFilepath& path)
{
    ZAV_LOG_ERROR(L"CModelBuffer::loadModelFromFile. unsupported format: {}", path.GetFilepathFromTop());
    return false;
}

}  // namespace zav
