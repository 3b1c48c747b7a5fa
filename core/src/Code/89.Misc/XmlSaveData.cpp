#include "Code/89.Misc/XmlSaveData.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"
#include "Code/89.Misc/SaveKey.h"
#include "Code/89.Misc/XmlAttributes.h"
#include "Code/89.Misc/XmlConfigFile.h"
#include "Code/90.Utility/Fnv1a.h"
#include "Code/88.Managers/ResourceMgrs/00/ReadBound.h"
#include "Platform/Fs.h"

namespace zav::NHelperXML {

namespace {

constexpr std::wstring_view kSaveFolder = L"/savedata/";
constexpr std::wstring_view kScrambledExtension = L".mcdat";

// Every document under "SaveData/" ends with a signed check line over the text before it: a cut or
// altered file is told from a whole one, and a document not made by this player from one that was.
// The older plain line (a fingerprint anyone can compute) is still read, for global data only.
constexpr std::string_view kCheckLinePrefix = "<!--zavren-check ";
constexpr std::string_view kSignedLinePrefix = "<!--zavren-sign ";

bool IsSaveDataPath(const NFilepath& filepath)
{
    return filepath.GetFilepathFromTop().find(kSaveFolder) != std::wstring::npos;
}

bool IsSlotPath(const NFilepath& filepath)
{
    const std::wstring& text = filepath.GetFilepathFromTop();
    const size_t slash = text.rfind(L'/');
    return text.compare(slash == std::wstring::npos ? 0 : slash + 1, 8, L"saveslot") == 0;
}

std::string CheckLine(std::string_view text)
{
    return fmt::format("{}{} {}-->", kCheckLinePrefix, text.size(), CoreUtility::Fnv1a64Hex(text));
}

// Nothing, with why, when no key can be had.
std::optional<std::string> SignedLine(std::string_view text, std::wstring& why)
{
    const std::optional<SaveKey::Mac> mac = SaveKey::Sign(text, why);
    if (!mac)
        return std::nullopt;
    return fmt::format("{}{} {}-->", kSignedLinePrefix, text.size(), SaveKey::Hex(*mac));
}

enum class CheckLineState {
    missing,
    signed_here,   // signed with this player's key
    not_signed_here,  // a signed line that does not verify: another key, or altered
    no_key,        // a signed line, with no key to check it against
    wrong_length,  // a signed line for a text of another length: cut short or grown
    plain,         // the plain fingerprint line, matching
    differs,       // the plain fingerprint line, not matching
};

// The line at the end, without trailing line breaks or spaces.
std::string_view TrimmedTail(std::string_view bytes, size_t at)
{
    std::string_view tail = bytes.substr(at);
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' '))
        tail.remove_suffix(1);
    return tail;
}

// The signed line's hash when the line is well formed and counts the text before it.
std::optional<SaveKey::Mac> SignedLineMac(std::string_view tail, size_t textSize)
{
    const std::string head = fmt::format("{}{} ", kSignedLinePrefix, textSize);
    constexpr std::string_view end = "-->";
    if (!tail.starts_with(head) || !tail.ends_with(end) || tail.size() < head.size() + end.size())
        return std::nullopt;
    return SaveKey::FromHex(tail.substr(head.size(), tail.size() - head.size() - end.size()));
}

// The bounds scripts meet, met by a save document before it is parsed: parsing anything larger
// would cost seconds and gigabytes before a reader could refuse it.
constexpr size_t kMaxSavedVariables = 100'000;
constexpr size_t kMaxSavedListElements = 1'000'000;
constexpr size_t kMaxSavedTextLength = 1'000'000;
// The document as a whole: far above any save a game makes (a full list of elements with their two
// attributes each is 3,000,000 nodes), and well below what would cost a gigabyte to build.
constexpr size_t kMaxSavedNodes = 4'000'000;
constexpr size_t kMaxSavedCharacters = 32'000'000;

struct WholeBounds {
    size_t nodes = kMaxSavedNodes;
    size_t characters = kMaxSavedCharacters;
};

WholeBounds& Whole()
{
    static WholeBounds bounds;
    return bounds;
}

// "4,000,000".
std::wstring Grouped(size_t number)
{
    std::wstring digits = std::to_wstring(number);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, L',');
    return digits;
}

// Characters of raw XML text as read back: UTF-8 lead bytes, an entity reference counted as one.
size_t TextLength(std::string_view raw)
{
    size_t count = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (c == '&') {
            const size_t end = raw.find(';', i);
            if (end != std::string_view::npos)
                i = end;
        }
        if ((c & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

bool TextTooLong(std::string_view raw) { return raw.size() > kMaxSavedTextLength && TextLength(raw) > kMaxSavedTextLength; }

// The bound the bytes go beyond, in words; empty when they meet every one. One pass over the markup
// without building it; a malformed end is left for the parser to report.
std::wstring BeyondSaveBounds(std::string_view bytes)
{
    const std::wstring text = L"a text of more than 1,000,000 characters";
    constexpr size_t npos = std::string_view::npos;
    // Child elements seen so far, per open element.
    std::vector<size_t> children;
    size_t variables = 0;
    // Elements and attributes, and the bytes of texts and attribute values, in all.
    size_t nodes = 0;
    size_t characters = 0;
    const size_t kMaxSavedNodes = Whole().nodes;
    const size_t kMaxSavedCharacters = Whole().characters;
    const std::wstring whole = fmt::format(L"more than {} elements and attributes in all", Grouped(kMaxSavedNodes));
    const std::wstring wholeText = fmt::format(L"more than {} characters of text in all", Grouped(kMaxSavedCharacters));
    size_t at = 0;
    // Past the end of the construct closed by `close` from `from`, or the end of the bytes.
    const auto after = [&](std::string_view close, size_t from) {
        const size_t found = bytes.find(close, from);
        return found == npos ? bytes.size() : found + close.size();
    };
    while (at < bytes.size()) {
        const size_t open = bytes.find('<', at);
        const std::string_view between = bytes.substr(at, (open == npos ? bytes.size() : open) - at);
        if (TextTooLong(between))
            return text;
        if ((characters += between.size()) > kMaxSavedCharacters)
            return wholeText;
        if (open == npos)
            break;
        const std::string_view rest = bytes.substr(open);
        if (rest.starts_with("<!--")) {
            at = after("-->", open + 4);
        } else if (rest.starts_with("<![CDATA[")) {
            at = after("]]>", open + 9);
            if (TextTooLong(bytes.substr(open + 9, at - open - 9)))
                return text;
            if ((characters += at - open - 9) > kMaxSavedCharacters)
                return wholeText;
        } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
            at = after(">", open);
        } else if (rest.starts_with("</")) {
            if (!children.empty())
                children.pop_back();
            at = after(">", open);
        } else {
            if (!children.empty() && ++children.back() > kMaxSavedListElements)
                return L"a list of more than 1,000,000 elements";
            if (++nodes > kMaxSavedNodes)
                return whole;
            size_t i = open + 1;
            while (i < bytes.size() && !IsXmlSpace(bytes[i]) && bytes[i] != '/' && bytes[i] != '>')
                ++i;
            if (bytes.substr(open + 1, i - open - 1) == "vnvar" && ++variables > kMaxSavedVariables)
                return L"more than 100,000 variables";
            bool empty = false;
            while (i < bytes.size() && bytes[i] != '>') {
                if (bytes[i] == '"' || bytes[i] == '\'') {
                    const size_t end = bytes.find(bytes[i], i + 1);
                    if (end == npos)
                        return {};
                    if (TextTooLong(bytes.substr(i + 1, end - i - 1)))
                        return text;
                    if (++nodes > kMaxSavedNodes)
                        return whole;
                    if ((characters += end - i - 1) > kMaxSavedCharacters)
                        return wholeText;
                    i = end;
                }
                empty = bytes[i] == '/';
                ++i;
            }
            if (!empty)
                children.push_back(0);
            at = i + 1;
        }
    }
    return {};
}

// why: the reason there is no key, for no_key.
CheckLineState ReadCheckLine(std::string_view bytes, std::wstring& why)
{
    if (const size_t at = bytes.rfind(kSignedLinePrefix); at != std::string_view::npos) {
        const std::string_view text = bytes.substr(0, at);
        const std::string_view tail = TrimmedTail(bytes, at);
        const std::optional<SaveKey::Mac> mac = SignedLineMac(tail, text.size());
        if (!mac && !tail.starts_with(fmt::format("{}{} ", kSignedLinePrefix, text.size())))
            return CheckLineState::wrong_length;
        if (!mac)
            return CheckLineState::not_signed_here;
        switch (SaveKey::Verify(text, *mac, why)) {
        case SaveKey::Verdict::verifies:
            return CheckLineState::signed_here;
        case SaveKey::Verdict::no_key:
            return CheckLineState::no_key;
        case SaveKey::Verdict::differs:
            break;
        }
        return CheckLineState::not_signed_here;
    }
    const size_t at = bytes.rfind(kCheckLinePrefix);
    if (at == std::string_view::npos)
        return CheckLineState::missing;
    return TrimmedTail(bytes, at) == CheckLine(bytes.substr(0, at)) ? CheckLineState::plain : CheckLineState::differs;
}

}  // namespace

bool IsScrambledSavePath(const NFilepath& filepath)
{
    if (IsDevMode())
        return false;
    return filepath.GetFilepathFromTop().find(kSaveFolder) != std::wstring::npos;
}

// The extension of the file name is replaced; a dot in a folder name is not an extension.
NFilepath ToScrambledSaveName(const NFilepath& filepath)
{
    std::wstring text = filepath.GetFilepathFromTop();
    const size_t slash = text.rfind(L'/');
    const size_t dot = text.rfind(L'.');
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        text.erase(dot);
    text += kScrambledExtension;
    return NFilepath(text);
}

void SetWholeSaveBoundsForTests(size_t nodes, size_t characters)
{
    Whole() = nodes == 0 ? WholeBounds{} : WholeBounds{nodes, characters};
}

bool SaveDataReadable(const std::string& bytes, const NFilepath& filepath)
{
    if (!IsSaveDataPath(filepath))
        return true;
    std::wstring noKey;
    const CheckLineState check = ReadCheckLine(bytes, noKey);
    const bool slot = IsSlotPath(filepath);
    const std::wstring& name = filepath.GetFilepathFromTop();
    if (check != CheckLineState::signed_here && slot && IsDevMode()) {
        // An author may edit a plain slot by hand.
        ZAV_LOG_WARNING(L"Xml file ({}) does not match its check line; read as edited by hand", name);
    } else if (check == CheckLineState::no_key) {
        // Not the save's fault: it loads again once the key file is mended.
        ZAV_LOG_ERROR(L"save cannot be checked: '{}': {}", name, noKey);
        return false;
    } else if (check == CheckLineState::not_signed_here) {
        // Another key and an altered text look alike to the check.
        ZAV_LOG_ERROR(L"save is damaged, or was not made by this player: '{}'", name);
        return false;
    } else if (check == CheckLineState::plain && slot) {
        // Slots carry script commands: only this player's own may run them.
        ZAV_LOG_ERROR(L"save was not made by this player: '{}'", name);
        return false;
    } else if (check == CheckLineState::differs || check == CheckLineState::wrong_length ||
               (check == CheckLineState::missing && slot)) {
        ZAV_LOG_ERROR(L"Xml file ({}) is damaged: {}", name,
                      check == CheckLineState::missing        ? L"its check line is missing (cut short?)"
                      : check == CheckLineState::wrong_length ? L"its length does not match its check line (cut short?)"
                                                              : L"it does not match its check line");
        return false;
    } else if (check == CheckLineState::missing) {
        // Global data holds no commands, but a file without the line may be cut short or planted.
        ZAV_LOG_WARNING(L"Xml file ({}) has no signed line; it is not read", name);
        return false;
    } else if (check == CheckLineState::plain) {
        // Global data holds values only: its plain form is read this once and signed when next written.
        ZAV_LOG(L"Xml file ({}) has no signature yet; it is signed when next written", name);
    }
    if (const std::wstring beyond = BeyondSaveBounds(bytes); !beyond.empty()) {
        ZAV_LOG_ERROR(L"Xml file ({}) is refused: it holds {}", name, beyond);
        return false;
    }
    return true;
}

bool HoldsSignedSaveData(const std::string& writeDirectory)
{
    bool found = false;
    Fs::List(writeDirectory, "SaveData", [&](const Fs::Entry& entry) {
        std::string name = entry.relative.substr(entry.relative.rfind('/') + 1);
        for (char& c : name)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        const bool scrambled = name.ends_with(".mcdat");
        if (entry.kind != Fs::EntryKind::file || !(scrambled || name.ends_with(".xml")))
            return true;
        std::optional<std::string> bytes = Fs::ReadFile(writeDirectory, entry.relative, ReadBound::kXmlBytes);
        if (bytes && scrambled)
            ScrambleBuffer(*bytes, -1, GetScrambleKey());
        found = bytes && bytes->rfind(kSignedLinePrefix) != std::string::npos;
        return !found;
    });
    return found;
}

bool HasCheckLine(std::string_view bytes)
{
    return bytes.rfind(kSignedLinePrefix) != std::string_view::npos ||
           bytes.rfind(kCheckLinePrefix) != std::string_view::npos;
}

unsigned StoredFileMode(const NFilepath& filepath)
{
    return IsSaveDataPath(filepath) ? CStreamLoadMgr::kPrivateFile : 0666u;
}

bool SignSaveData(std::string& bytes, const NFilepath& filepath)
{
    if (!IsSaveDataPath(filepath))
        return true;
    std::wstring why;
    const std::optional<std::string> line = SignedLine(bytes, why);
    if (!line) {
        ZAV_LOG_ERROR(L"xml file: {} could not be saved: {}", filepath.GetFilepathFromTop(), why);
        return false;
    }
    bytes += *line;
    return true;
}

NFilepath GetSaveFilepath(const NFilepath& filepath)
{
    return IsScrambledSavePath(filepath) ? ToScrambledSaveName(filepath) : filepath;
}

NFilepath GetGlobalSaveFilepath()
{
    const bool headless =
        CoreMgr::Exists() && CoreMgr::GetInstance().GetApp() && CoreMgr::GetInstance().GetApp()->GetAppType() == 3;
    return NFilepath(std::wstring(headless ? L"SaveData/test_" : L"SaveData/") + L"global0.xml");
}

}  // namespace zav::NHelperXML
