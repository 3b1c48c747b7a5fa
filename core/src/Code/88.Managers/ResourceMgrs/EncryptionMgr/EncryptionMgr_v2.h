// The archive packer: turns a game's loose asset files into the scrambled data archives.
// Its operations are members of CEncryptionMgr; this header adds the folder lists it packs.
#pragma once

#include <string>
#include <vector>

#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"

namespace zav {

// The asset folders of "Data/" that the main package holds, in packing order.
const std::vector<std::wstring>& GetPackerMainFolders();
// The one folder of "Data/" that the patch package holds.
const std::vector<std::wstring>& GetPackerPatchFolders();

}  // namespace zav
