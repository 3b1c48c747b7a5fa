/*
 * Picks a byte limit from the spelling of a path alone and words the refusal of a larger file.
 * ReadBound::For settles ".json" first, then tries the endings, then the folders, and falls back
 * to a general limit. Matching folds A to Z in the path but not in the tables, so table texts must
 * stay in lower case.
 */
#include "Code/88.Managers/ResourceMgrs/00/ReadBound.h"

#include <array>

#include <fmt/format.h>
#include <fmt/xchar.h>

namespace zav {

namespace {

struct BoundEnding {
    const wchar_t* ending;
    // Copied by value; its kind points to a string literal, so a returned bound stays usable for
    // the whole run.
    ReadBound bound;
};

constexpr ReadBound kPictureBound{ReadBound::kPictureBytes, L"a picture"};
constexpr ReadBound kSoundBound{ReadBound::kSoundBytes, L"a sound"};
constexpr ReadBound kMovieBound{ReadBound::kMovieBytes, L"a movie"};
constexpr ReadBound kFontBound{ReadBound::kFontBytes, L"a font"};
constexpr ReadBound kSkeletonBound{ReadBound::kSkeletonBytes, L"a skeleton"};
// Shares the skeleton's limit but has its own noun, so that a refusal names the right sort of
// file.
constexpr ReadBound kAtlasBound{ReadBound::kSkeletonBytes, L"an atlas"};
constexpr ReadBound kMapBound{ReadBound::kMapBytes, L"a tile map"};
constexpr ReadBound kModelBound{ReadBound::kModelBytes, L"a model"};
constexpr ReadBound kXmlBound{ReadBound::kXmlBytes, L"an XML file"};
constexpr ReadBound kScriptBound{ReadBound::kScriptBytes, L"a script"};
constexpr ReadBound kShaderBound{ReadBound::kShaderBytes, L"a shader"};
constexpr ReadBound kLuaBound{ReadBound::kLuaBytes, L"a Lua file"};
constexpr ReadBound kOtherBound{ReadBound::kOtherBytes, L"a game file"};

// Row order is free, since no ending here is the tail of another. The count must match the rows: a
// spare slot would hold a null ending, from which no view can be made.
constexpr std::array<BoundEnding, 27> kBoundEndings = {{
    {L".png", kPictureBound},  {L".jpg", kPictureBound},  {L".jpeg", kPictureBound}, {L".bmp", kPictureBound},
    {L".webp", kPictureBound}, {L".gif", kPictureBound},  {L".tga", kPictureBound},  {L".ogg", kSoundBound},
    {L".wav", kSoundBound},    {L".mp3", kSoundBound},    {L".flac", kSoundBound},   {L".webm", kMovieBound},
    {L".ogv", kMovieBound},    {L".mpg", kMovieBound},    {L".mpeg", kMovieBound},   {L".ttf", kFontBound},
    {L".otf", kFontBound},     {L".atlas", kAtlasBound},  {L".skel", kSkeletonBound}, {L".tmj", kMapBound},
    {L".gltf", kModelBound},   {L".glb", kModelBound},    {L".xml", kXmlBound},      {L".txt", kScriptBound},
    {L".lua", kLuaBound},      {L".frag", kShaderBound},  {L".vert", kShaderBound},
}};

bool EndsWithFolded(std::wstring_view text, std::wstring_view tail)
{
    // Keeps the index below from wrapping when the text is shorter than the tail.
    if (text.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        // For "A.PNG" and ".png" the first character read is at 5 - 4 + 0 = 1, the dot.
        wchar_t c = text[text.size() - tail.size() + i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != tail[i])
            return false;
    }
    return true;
}

// Whether the path has the folder (lower case, with its '/') as one of its components, in any case:
// "/maps/", "Mod/Maps/".
bool InFolder(std::wstring_view path, std::wstring_view folder)
{
    for (size_t at = 0; at + folder.size() <= path.size(); ++at) {
        // A match may start only at the beginning of a component: in "/bitmaps/" the letters
        // "maps/" follow a 't' and are passed over, while in "Mod/Maps/" they follow a slash.
        if (at != 0 && path[at - 1] != L'/')
            continue;
        bool same = true;
        // The folder's own slash takes part in the comparison, so "/maps2/" does not match
        // "maps/", nor does a file simply called "maps".
        for (size_t i = 0; i < folder.size() && same; ++i) {
            wchar_t c = path[at + i];
            if (c >= L'A' && c <= L'Z')
                c = static_cast<wchar_t>(c - L'A' + L'a');
            same = c == folder[i];
        }
        if (same)
            return true;
    }
    return false;
}

struct BoundFolder {
    const wchar_t* folder;
    ReadBound bound;
};

// For names whose ending says nothing: what their folder holds.
constexpr std::array<BoundFolder, 8> kBoundFolders = {{
    {L"movies/", kMovieBound},
    {L"bgm/", kSoundBound},
    {L"sfx/", kSoundBound},
    {L"voices/", kSoundBound},
    {L"images/", kPictureBound},
    {L"fonts/", kFontBound},
    {L"models/", kModelBound},
    {L"maps/", kMapBound},
}};

}  // namespace

ReadBound ReadBound::For(std::wstring_view path)
{
    // JSON is a tile map in the maps' folder, a skeleton elsewhere.
    if (EndsWithFolded(path, L".json"))
        return InFolder(path, L"maps/") ? kMapBound : kSkeletonBound;
    // An ending outranks the folder: "/movies/poster.png" gets the picture limit.
    for (const BoundEnding& ending : kBoundEndings)
        if (EndsWithFolded(path, ending.ending))
            return ending.bound;
    // Here the table's order decides, not the path's: "/images/movies/x" gets the movie limit
    // because that row comes first.
    for (const BoundFolder& folder : kBoundFolders)
        if (InFolder(path, folder.folder))
            return folder.bound;
    return kOtherBound;
}

// Only words the refusal; comparing the size with the limit is left to the caller.
std::wstring ReadBound::Refusal(std::uint64_t size) const
{
    // Whole-number division: 268435456 / 1048576 gives 256, and a limit that is no multiple of a
    // MiB would be shown rounded down.
    return fmt::format(L"it holds {} bytes, past the {} MiB {} may be", size, bytes / kMiB, kind);
}

}  // namespace zav
