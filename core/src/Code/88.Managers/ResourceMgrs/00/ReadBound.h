// How many bytes the reader of a game file accepts, known from the file's name before any byte of it
// is read: a file past its reader's bound is refused from its size alone, so a sparse file of
// gigabytes costs nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Spine/Limits.h"

namespace zav {

class ReadBound {
public:
    static constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    // A picture's decoder takes 64 megapixels at most; its file stays well inside this.
    static constexpr std::uint64_t kPictureBytes = 256 * kMiB;
    static constexpr std::uint64_t kSoundBytes = 256 * kMiB;
    // A movie is held whole while it plays.
    static constexpr std::uint64_t kMovieBytes = 1024 * kMiB;
    static constexpr std::uint64_t kFontBytes = 64 * kMiB;
    // The skeleton and atlas readers' own bound.
    static constexpr std::uint64_t kSkeletonBytes = Spine::kMaxTextBytes;
    static constexpr std::uint64_t kMapBytes = 64 * kMiB;
    static constexpr std::uint64_t kModelBytes = 256 * kMiB;
    static constexpr std::uint64_t kXmlBytes = 64 * kMiB;
    // Script texts are held as wide text, four bytes a character.
    static constexpr std::uint64_t kScriptBytes = 32 * kMiB;
    static constexpr std::uint64_t kShaderBytes = 1 * kMiB;
    // Lua files are read within Lua's memory bound; this is the bound of a stream load of one.
    static constexpr std::uint64_t kLuaBytes = 256 * kMiB;
    static constexpr std::uint64_t kOtherBytes = 64 * kMiB;

    std::uint64_t bytes;
    // What the reader takes, for a refusal: "a picture", "a tile map".
    const wchar_t* kind;

    // The bound of the reader of a game path ("/images/a.png", "mod/maps/b.json"), by its ending
    // and, where an ending serves several readers, its folder.
    static ReadBound For(std::wstring_view path);

    // The refusal of a file of this size, naming the bound: "it holds 42949672960 bytes, past the
    // 256 MiB a picture may be".
    std::wstring Refusal(std::uint64_t size) const;
};

}  // namespace zav
