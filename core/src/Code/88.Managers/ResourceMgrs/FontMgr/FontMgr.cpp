#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"

namespace zav {

CFontMgr::CFontMgr() : CResourceMgrAbstract(ReleaseSlot::fonts) {}

CFontMgr::~CFontMgr()
{
    _pool.printPool(_mutex);
    ZAV_LOG(L"[~CFontMgr] DESTRUCTION COMPLETE");
}

const std::set<std::wstring>& CFontMgr::GetSupportedExtensions() { return ResourceExtensions::Fonts(); }

}  // namespace zav
