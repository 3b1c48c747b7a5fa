/*
 * Ties the loader singleton's lifetime to a scope, so two of these must not overlap.
 */
#include "Support/ScopedStreamLoadMgr.h"

#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"

namespace zav::Testing {

ScopedStreamLoadMgr::ScopedStreamLoadMgr(const std::wstring& readDirectory, const std::wstring& writeDirectory)
{
    CStreamLoadMgr& loader = CStreamLoadMgr::Create(uint8_t{1});
    // Only the result is kept here, so a test has to check Initialised() itself.
    _initialised = loader.Init(readDirectory, writeDirectory);
}

ScopedStreamLoadMgr::~ScopedStreamLoadMgr() { CStreamLoadMgr::Destroy(); }

CStreamLoadMgr& ScopedStreamLoadMgr::Get() const { return CStreamLoadMgr::GetInstance(); }

}  // namespace zav::Testing
