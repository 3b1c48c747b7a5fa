// The font cache: one shared font per font file path, loaded through the stream loader on first
// request and kept until only the cache holds it and a release drops it. Fonts add nothing to the
// memory sum.
#pragma once

#include <set>
#include <string>

#include "Code/88.Managers/ResourceMgrs/FontMgr/Font.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrAbstract.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

class CFontMgr : public CResourceMgrAbstract<CFontMgr, Font>, public CoreUtility::Singleton<CFontMgr> {
public:
    CFontMgr();
    // Lists the pool, then frees it.
    ~CFontMgr() override;

    // ttf, otf.
    const std::set<std::wstring>& GetSupportedExtensions() override;
};

}  // namespace zav
