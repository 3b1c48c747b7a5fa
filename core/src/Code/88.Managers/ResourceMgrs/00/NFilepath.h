// A game path: relative to the game's top folder, with a leading '/', forward slashes only and the
// letters A to Z folded to lower case, so "Images\Bg.PNG" and "/images/bg.png" name one resource.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zav {

class NFilepath {
public:
    // The undefined path ("/undefined").
    NFilepath();
    explicit NFilepath(std::wstring_view text);
    explicit NFilepath(const std::wstring& text);
    explicit NFilepath(const wchar_t* text);
    NFilepath(const NFilepath&) = default;
    NFilepath& operator=(const NFilepath&) = default;
    NFilepath(NFilepath&&) noexcept = default;
    NFilepath& operator=(NFilepath&&) noexcept = default;

    // The stored text, leading slash included: the key of the stream and resource caches.
    const std::wstring& GetFilepathFromTop() const { return _filepath_from_zav_top; }
    // The stored text without its leading slash: what is appended to a base folder.
    std::wstring relative_path_from_zav_top() const;
    // Empty, "/" or the undefined path.
    bool IsUndefined() const;
    // Lies in one of the asset folders ("images/", "bgm/" ...).
    bool IsAssetPath() const;

    bool operator==(const NFilepath& other) const { return _filepath_from_zav_top == other._filepath_from_zav_top; }
    bool operator!=(const NFilepath& other) const { return !(*this == other); }

    // Backslashes become slashes, a leading slash is added, A to Z are folded. Nothing else changes:
    // "//a" and "./a" keep their segments (containment is the file layer's job).
    static std::wstring Normalise(std::wstring_view text);

private:
    std::wstring _filepath_from_zav_top;
};

// Every backslash replaced by a forward slash.
std::wstring ToForwardSlashes(std::wstring_view text);

// The asset folder a path lies in, lower case with its trailing slash and without a leading one
// ("images/" for "/Images/a.png" and for "Images\a.png", "bgm/" for "BGM"), or an empty text.
std::wstring GetResourceTopFolder(std::wstring_view text);

}  // namespace zav

template <>
struct std::hash<zav::NFilepath> {
    std::size_t operator()(const zav::NFilepath& path) const noexcept
    {
        return std::hash<std::wstring>{}(path.GetFilepathFromTop());
    }
};
