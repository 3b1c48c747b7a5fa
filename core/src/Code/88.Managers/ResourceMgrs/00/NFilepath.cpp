/*
 * Brings different spellings of a path to one stored form and answers questions from that form.
 * The text constructors pass through Normalise, and the undefined path and the folder set are
 * built with it too, so lookups compare like with like. GetResourceTopFolder reduces a path to its
 * first component and looks that up, which is also how IsAssetPath decides.
 */
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"

#include <array>
#include <unordered_set>

#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

const std::wstring& UndefinedPath()
{
    // Built on first use, so a path constructed during static initialisation can already rely on
    // it.
    static const std::wstring undefined = NFilepath::Normalise(L"UNDEFINED");
    return undefined;
}

bool Valid(const std::wstring& text)
{
    return !text.empty() && text.front() == L'/' && text.find(L'\\') == std::wstring::npos;
}

const std::unordered_set<std::wstring>& AssetFolders()
{
    static const std::unordered_set<std::wstring> folders = [] {
        constexpr std::array<const wchar_t*, 11> names = {L"BGM/",    L"Fonts/",  L"Images/", L"Maps/",
                                                          L"Models/", L"Movies/", L"Scripts/", L"SFX/",
                                                          L"Shaders/", L"Voices/", L"Plugins/"};
        std::unordered_set<std::wstring> set;
        // Normalise adds the leading slash, so "BGM/" is stored as "/bgm/"; lookups must be
        // normalised as well.
        for (const wchar_t* name : names)
            set.insert(NFilepath::Normalise(name));
        return set;
    }();
    return folders;
}

}  // namespace

NFilepath::NFilepath() : _filepath_from_zav_top(UndefinedPath()) {}

NFilepath::NFilepath(std::wstring_view text) : _filepath_from_zav_top(Normalise(text))
{
    // Empty text passes this check: it became "/", which IsUndefined reports.
    CHECK(Valid(_filepath_from_zav_top));
}

NFilepath::NFilepath(const std::wstring& text) : NFilepath(std::wstring_view(text)) {}

// A view cannot be made from a null pointer, so null is treated as empty text.
NFilepath::NFilepath(const wchar_t* text) : NFilepath(std::wstring_view(text ? text : L"")) {}

std::wstring NFilepath::relative_path_from_zav_top() const
{
    // The text can be empty after a move, and substr(1) would then throw.
    return _filepath_from_zav_top.empty() ? std::wstring() : _filepath_from_zav_top.substr(1);
}

bool NFilepath::IsUndefined() const
{
    return _filepath_from_zav_top.empty() || _filepath_from_zav_top == L"/" ||
           _filepath_from_zav_top == UndefinedPath();
}

bool NFilepath::IsAssetPath() const { return !GetResourceTopFolder(_filepath_from_zav_top).empty(); }

std::wstring NFilepath::Normalise(std::wstring_view text)
{
    // Slashes are converted before the front is tested, so "\BGM\a" becomes "/bgm/a" without
    // gaining a second leading slash.
    std::wstring normal = ToForwardSlashes(text);
    if (normal.empty())
        return L"/";
    if (normal.front() != L'/')
        normal.insert(normal.begin(), L'/');
    // Only A to Z: the same in every locale, and the same folding the file layer matches with.
    for (wchar_t& c : normal)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return normal;
}

std::wstring ToForwardSlashes(std::wstring_view text) { return NHelper::replaceAll(text, L"\\", L"/"); }

std::wstring GetResourceTopFolder(std::wstring_view text)
{
    // "/Images/a.png" is cut to "Images", becomes "Images/" and is looked up as "/images/". Empty
    // text ends as "/", which is not in the set.
    std::wstring path = ToForwardSlashes(text);
    if (!path.empty() && path.front() == L'/')
        path.erase(0, 1);
    const size_t slash = path.find(L'/');
    if (slash != std::wstring::npos)
        path.resize(slash);
    path += L'/';
    const auto& folders = AssetFolders();
    auto found = folders.find(NFilepath::Normalise(path));
    if (found == folders.end())
        return {};
    // Drops the slash that Normalise added to the stored entry.
    return found->substr(1);
}

}  // namespace zav
