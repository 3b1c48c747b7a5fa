// Save documents written by hand and signed as this player signs them. The keyed hash is computed
// here from the key file in the write folder, so a test notices when the engine signs another way.
#pragma once

#include <string>
#include <string_view>

#include "Support/TempGameDir.h"

namespace zav::Testing {

// Where the player keeps its key, below the write folder.
inline constexpr std::string_view kSaveKeyFile = "Config/save.key";

// The body followed by its signature line under the folder's key. A folder without a key file gets
// a fixed one first, which the engine then uses.
std::string SignedSaveText(const TempGameDir& writeFolder, std::string_view body);

}  // namespace zav::Testing
