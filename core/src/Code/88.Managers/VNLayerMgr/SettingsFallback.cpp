/*
 * Turns raw settings attributes into values the engine can start with, logging a bad one with the
 * file's name and the text found. A bad render size gives way to fixed constants, a file setting
 * to the one in the game's own settings file, and an unknown switch word to false. When neither
 * file holds a usable file setting, the caller gets nothing and the start is stopped through the
 * core, or the reason is just logged if no core exists.
 */
#include "Code/88.Managers/VNLayerMgr/SettingsFallback.h"

#include <string>
#include <utility>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/TextEdit.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Platform/Fs.h"
#include "Platform/Gfx/Context.h"

namespace zav {

namespace {

// A side: digits only (a sign or a fraction is no size), from 1 to largest.
std::optional<int> ReadSide(const std::wstring& text, int largest)
{
    // Nine digits stay below 1,000,000,000, so the sum in the loop cannot overflow a 32-bit int.
    // Leading zeros count toward the nine.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        // "720" builds up as 7, 72, 720.
        value = value * 10 + (c - L'0');
    }
    if (value < 1 || value > largest)
        return std::nullopt;
    return value;
}

// A reported limit of zero or less counts as unknown, and the constant then bounds both sides.
int LargestSide()
{
    const int known = Gfx::Context::maxTextureSize();
    return known > 0 ? known : SettingsFallback::kLargestSideUnknown;
}

}  // namespace

std::optional<CoreMath::Vector2i> SettingsFallback::ReadRenderSize(const pugi::xml_node& settings)
{
    const int largest = LargestSide();
    const std::optional<int> width = ReadSide(NHelper::trim(NHelperXML::attributeText(settings, L"Width")), largest);
    const std::optional<int> height =
        ReadSide(NHelper::trim(NHelperXML::attributeText(settings, L"Height")), largest);
    // One bad side rejects the pair, so a good width is not mixed with a fallback height: 1920 by
    // 0 gives nothing here, and RenderSize then returns 1280 x 720.
    if (!width || !height)
        return std::nullopt;
    return CoreMath::Vector2i(*width, *height);
}

CoreMath::Vector2i SettingsFallback::RenderSize(const pugi::xml_node& settings)
{
    if (const std::optional<CoreMath::Vector2i> size = ReadRenderSize(settings))
        return *size;
    CLogMgr::Log(CLogMgr::error,
                 fmt::format(L"settings file '{}': Width=\"{}\" Height=\"{}\" is no render size (two whole numbers "
                             L"from 1 to {}); the game runs at {} x {}",
                             FileName(), NHelperXML::attributeText(settings, L"Width"),
                             NHelperXML::attributeText(settings, L"Height"), LargestSide(), kFallbackWidth,
                             kFallbackHeight));
    return CoreMath::Vector2i(kFallbackWidth, kFallbackHeight);
}

std::optional<std::wstring> SettingsFallback::FileSetting(const pugi::xml_node& settings, std::wstring_view key,
                                                          std::wstring_view folder)
{
    const std::wstring value = NHelperXML::attributeText(settings, key);
    if (StaysInGame(folder, value))
        return value;
    // The player's copy can hold what an older game wrote; the game's own file is the author's word.
    const NHelperXML::XmlSection own = NHelperXML::getConfigSettings_FromReadDirectory();
    const std::wstring ownValue = own.node ? NHelperXML::attributeText(own.node, key) : std::wstring();
    // An equal value has already failed the same check above, so only a different one can help.
    const bool ownUsable = own.node && ownValue != value && StaysInGame(folder, ownValue);
    if (ownUsable) {
        CLogMgr::Log(CLogMgr::error, fmt::format(L"settings file '{}': {}=\"{}\" lies outside the game folder; the "
                                                 L"game's own setting {}=\"{}\" is used",
                                                 FileName(), key, value, key, ownValue));
        return ownValue;
    }
    std::wstring reason = fmt::format(L"settings file '{}': {}=\"{}\" lies outside the game folder, and the game gives "
                                      L"no other; the game cannot start",
                                      FileName(), key, value);
    // During the engine's start this is the one fatal message; a host starting a manager alone logs it.
    if (CoreMgr::Exists())
        CoreMgr::GetInstance().StopStart(std::move(reason));
    else
        CLogMgr::Log(CLogMgr::error, reason);
    return std::nullopt;
}

bool SettingsFallback::WindowSwitch(const pugi::xml_node& settings, std::wstring_view key, bool whenEmpty)
{
    const std::wstring value = NHelperXML::attributeText(settings, key);
    // Tested before the words, since an empty text would otherwise end in the warning and read as
    // false whatever whenEmpty says.
    if (value.empty())
        return whenEmpty;
    if (value == L"true" || value == L"True")
        return true;
    // The match is exact, so "TRUE" or "1" also warns and reads as false.
    if (value != L"false" && value != L"False")
        CLogMgr::Log(CLogMgr::warning, fmt::format(L"settings file '{}': {}=\"{}\" is none of the words this key "
                                                   L"takes (true or True, false or False); it reads as false",
                                                   FileName(), key, value));
    return false;
}

bool SettingsFallback::StaysInGame(std::wstring_view folder, std::wstring_view value)
{
    // The two parts are joined with no separator, so folder must bring its own slash: "Scripts/"
    // and "a\b.txt" are checked as "Scripts/a/b.txt".
    std::string path = NHelper::ws2s(std::wstring(folder) + std::wstring(value));
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return Fs::Contain(path).has_value();
}

std::wstring SettingsFallback::FileName() { return NHelperXML::getConfigFile_filepath().GetFilepathFromTop(); }

}  // namespace zav
