// A game folder with DejaVu Sans as "Fonts/DejaVuSans.ttf", the stream loader and the font manager,
// for tests that lay out or draw text.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
class Font;
}

namespace zav::Testing {

class FontGame {
public:
    static constexpr const wchar_t* FontPath = L"Fonts/DejaVuSans.ttf";

    FontGame();
    ~FontGame();
    FontGame(const FontGame&) = delete;
    FontGame& operator=(const FontGame&) = delete;

    // The bytes of DejaVu Sans, for games the test builds itself.
    static std::string FontBytes();

    // The font manager's font of the game path, loaded with the temporary lifetime.
    std::shared_ptr<Font> Get(const std::wstring& path = FontPath) const;

    TempGameDir game;
    TempGameDir write;

private:
    std::optional<ScopedStreamLoadMgr> _loader;
};

}  // namespace zav::Testing
