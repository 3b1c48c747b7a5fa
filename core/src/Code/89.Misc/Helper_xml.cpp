/*
 * Converts between C++ values and XML attribute text, and loads and saves whole pugixml documents
 * through CStreamLoadMgr. Attribute readers fetch raw text with ValueOf and pass it to parsers
 * that ignore the locale; writers go through Append or Set. A save runs serialise, sign, scramble,
 * and a load undoes this in reverse before it bounds and parses the text, so the two orders must
 * stay mirrored. The settings functions sit on top and share a mutex-guarded cache of found paths.
 * A cached dev-mode answer decides whether saves are scrambled.
 */
#include "Code/89.Misc/Helper_xml.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/SaveKey.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Fnv1a.h"

namespace zav::NHelperXML {

namespace {

// pugixml skips these before an integer; strtod, behind its float readers, skips C's isspace set.
bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The range from '\t' to '\r' is 9 to 13, which adds vertical tab and form feed to the set above.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
// Setting bit 0x20 folds ASCII upper case to lower, so 'F' (0x46) becomes 'f' (0x66) and one range
// test serves both.
bool IsHexChar(char c) { return IsDecimalDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// The bound is tested first, so a text ending in a lone "0" is read as that digit.
bool IsHexPrefix(std::string_view text, size_t at)
{
    return at + 1 < text.size() && text[at] == '0' && (text[at + 1] | 0x20) == 'x';
}

// The view points into the document's own memory, so it must not outlive the attribute's value. A
// null node or missing attribute gives an empty text, which the readers below turn into 0 or
// false.
std::string_view ValueOf(const pugi::xml_node& node, std::wstring_view attribute)
{
    return node.attribute(NHelper::ws2s(attribute).c_str()).value();
}

// The integer rule of pugixml: the leading digits count, out-of-range values saturate.
template <typename T>
T ReadInteger(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && IsXmlSpace(text[at]))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    int base = 10;
    if (IsHexPrefix(text, at)) {
        at += 2;
        base = 16;
    }
    // An unsigned target takes no sign of its own, so "--1" or "0x-1" reads nothing.
    std::uint64_t magnitude = 0;
    // Reading stops at the first character that is no digit of the base: "12px" gives 12 and
    // "0x1Fg" gives 31. On an error magnitude is left as it was, so both error cases set it below:
    // no digits count as 0, too many as the largest 64-bit value, which the range test then cuts
    // to T.
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), magnitude, base);
    (void)end;
    if (error == std::errc::invalid_argument)
        magnitude = 0;
    else if (error == std::errc::result_out_of_range)
        magnitude = std::numeric_limits<std::uint64_t>::max();

    // A signed T reaches one further below zero than above: for int the limits are 2147483647 and
    // 2147483648. An unsigned T has a lower limit of 0, so "-5" has a magnitude above it and gives
    // 0.
    constexpr auto maxMagnitude = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    constexpr std::uint64_t minMagnitude = std::is_signed_v<T> ? maxMagnitude + 1 : 0;
    if (negative)
        return magnitude > minMagnitude ? std::numeric_limits<T>::min()
                                        : static_cast<T>(-static_cast<std::int64_t>(magnitude));
    return magnitude > maxMagnitude ? std::numeric_limits<T>::max() : static_cast<T>(magnitude);
}

// from_chars reports "out of range" when the value rounds to zero or to infinity; which one follows
// from the place of the first non-zero digit plus the exponent.
bool Overflows(std::string_view number, bool hex)
{
    const auto isDigit = hex ? IsHexChar : IsDecimalDigit;
    size_t at = 0;
    while (at < number.size() && isDigit(number[at]))
        ++at;
    // The power of the base at which the first non-zero digit stands: "250" gives 2, and "0.004"
    // gives -3, because its 4 is at index 2 of the fraction.
    long long leading = 0;
    bool found = false;
    for (size_t k = 0; k < at && !found; ++k)
        if (number[k] != '0') {
            leading = static_cast<long long>(at - k) - 1;
            found = true;
        }
    if (at < number.size() && number[at] == '.') {
        const size_t fraction = ++at;
        while (at < number.size() && isDigit(number[at]))
            ++at;
        for (size_t k = fraction; k < at && !found; ++k)
            if (number[k] != '0') {
                leading = -static_cast<long long>(k - fraction) - 1;
                found = true;
            }
    }
    // Only the sign of the final sum matters, as the caller already knows that the value is out of
    // range. "1e400" gives 0 + 400, so it overflows; "0.001e-400" gives -3 - 400, so it rounds to
    // zero.
    long long exponent = 0;
    // In hex the letter e is a digit, so the exponent is marked by p there.
    if (at < number.size() && (number[at] | 0x20) == (hex ? 'p' : 'e')) {
        ++at;
        // from_chars takes a minus sign but not a plus sign, so the plus is stepped over here.
        if (at < number.size() && number[at] == '+')
            ++at;
        const bool negative = at < number.size() && number[at] == '-';
        // Keeps the sum in the return statement within long long, yet far outweighs the digit
        // position of a text that fits in memory.
        constexpr long long limit = 1LL << 60;
        const auto [end, error] = std::from_chars(number.data() + at, number.data() + number.size(), exponent);
        (void)end;
        // from_chars leaves exponent unchanged in this case, so its direction comes from the sign
        // noted before.
        if (error == std::errc::result_out_of_range)
            exponent = negative ? -limit : limit;
        exponent = std::clamp(exponent, -limit, limit);
    }
    // A hex digit is four binary places and a hex exponent counts binary places.
    return found && leading * (hex ? 4 : 1) + exponent > 0;
}

// strtod's rule in the "C" locale: white space, one sign, decimal or "0x" hex, inf and nan.
double ReadDouble(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && IsCSpace(text[at]))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    // from_chars would take a second minus sign itself.
    if (at < text.size() && text[at] == '-')
        return 0.0;
    // Applied by multiplication at the end, so that "-0" keeps its sign and gives -0.0.
    const double sign = negative ? -1.0 : 1.0;
    bool hex = false;
    if (IsHexPrefix(text, at)) {
        // Without a digit after "0x" strtod reads just the "0".
        if (!(at + 2 < text.size() && (IsHexChar(text[at + 2]) || text[at + 2] == '.')))
            return sign * 0.0;
        // The hex format of from_chars does not accept the prefix: "0x1.8p1" is read from "1.8p1"
        // on and gives 3.
        at += 2;
        hex = true;
    }
    const char* first = text.data() + at;
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value,
                                              hex ? std::chars_format::hex : std::chars_format::general);
    // Nothing numeric was found. "0x." still counts as the "0" before the x and keeps its sign,
    // while text such as "abc" or "-abc" gives plain 0.
    if (error == std::errc::invalid_argument)
        return hex ? sign * 0.0 : 0.0;
    // value is not set on this error, so it is chosen here: "-1e400" ends as minus infinity,
    // "1e-400" as zero.
    if (error == std::errc::result_out_of_range)
        value = Overflows(std::string_view(first, static_cast<size_t>(end - first)), hex)
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    return sign * value;
}

// Rounds like the hardware conversion, without converting a value beyond the float range.
float NarrowToFloat(double value)
{
    // C++ leaves the cast of a finite double beyond float's range undefined, so those values are
    // decided here. Infinity and nan go on to the plain cast.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        // Halfway between FLT_MAX and 2^128 rounds to even, which is infinity.
        const double halfway = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
        // The halfway point is about 3.40282357e38. So 3.4028235e38, just above FLT_MAX, gives
        // FLT_MAX, and 3.5e38 gives infinity.
        const float magnitude = std::fabs(value) >= halfway ? std::numeric_limits<float>::infinity() : FLT_MAX;
        return std::signbit(value) ? -magnitude : magnitude;
    }
    return static_cast<float>(value);
}

// Goes by the first character alone, without skipping spaces: "1", "true" and "Yes" are true;
// "on", "0" and " true" are false.
bool ReadBool(std::string_view text)
{
    if (text.empty())
        return false;
    const char first = text.front();
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

std::string Text(std::wstring_view value) { return NHelper::ws2s(value); }
std::string Text(int value) { return fmt::format("{}", value); }
std::string Text(unsigned value) { return fmt::format("{}", value); }
// Nine significant digits bring a float back unchanged (0.1f is written as 0.100000001), and 17 do
// the same for a double. With fewer, values could shift when saved and loaded.
std::string Text(float value) { return fmt::format("{:.9g}", value); }
std::string Text(double value) { return fmt::format("{:.17g}", value); }
std::string Text(bool value) { return value ? "true" : "false"; }

// A null attribute, as pugixml returns when it appends to a null node, takes no value and is
// passed back null, so callers can test the result.
pugi::xml_attribute Assign(pugi::xml_attribute attribute, const std::string& text)
{
    attribute.set_value(text.c_str(), text.size());
    return attribute;
}

// Adds without looking for an attribute of that name. A second call with the same name leaves two,
// of which lookups find the first; use Set to replace a value.
template <typename T>
pugi::xml_attribute Append(pugi::xml_node node, std::wstring_view attribute, T value)
{
    return Assign(node.append_attribute(NHelper::ws2s(attribute).c_str()), Text(value));
}

// Looks first and adds only when nothing is found, so repeated calls change one attribute in its
// place instead of piling up copies.
template <typename T>
pugi::xml_attribute Set(pugi::xml_node node, std::wstring_view attribute, T value)
{
    const std::string key = NHelper::ws2s(attribute);
    pugi::xml_attribute found = node.attribute(key.c_str());
    if (!found)
        found = node.append_attribute(key.c_str());
    return Assign(found, Text(value));
}

}  // namespace

std::wstring name(const pugi::xml_node& node) { return NHelper::s2ws(node.name()); }

std::wstring attributeText(const pugi::xml_node& node, std::wstring_view attribute)
{
    return NHelper::s2ws(ValueOf(node, attribute));
}

// Gives the first child of that name, or a null node that tests false and on which further lookups
// may be chained.
pugi::xml_node childNamed(const pugi::xml_node& node, std::wstring_view child)
{
    return node.child(NHelper::ws2s(child).c_str());
}

// The node is a handle passed by value, so the new child still lands in the document that the
// handle belongs to.
pugi::xml_node appendChild(pugi::xml_node node, std::wstring_view child)
{
    return node.append_child(NHelper::ws2s(child).c_str());
}

pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, std::wstring_view value)
{
    return Append(node, attribute, value);
}
// Without this overload a wide string literal would choose the bool version, since a pointer
// converts to bool ahead of a class type, and "true" would be stored. A null pointer counts as
// empty text.
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, const wchar_t* value)
{
    return Append(node, attribute, std::wstring_view(value ? value : L""));
}
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, int value)
{
    return Append(node, attribute, value);
}
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, unsigned value)
{
    return Append(node, attribute, value);
}
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, float value)
{
    return Append(node, attribute, value);
}
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, double value)
{
    return Append(node, attribute, value);
}
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, bool value)
{
    return Append(node, attribute, value);
}

pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, std::wstring_view value)
{
    return Set(node, attribute, value);
}
// Keeps wide literals away from the bool overload, as in appendAttribute.
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, const wchar_t* value)
{
    return Set(node, attribute, std::wstring_view(value ? value : L""));
}
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, int value)
{
    return Set(node, attribute, value);
}
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, unsigned value)
{
    return Set(node, attribute, value);
}
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, float value)
{
    return Set(node, attribute, value);
}
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, double value)
{
    return Set(node, attribute, value);
}
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, bool value)
{
    return Set(node, attribute, value);
}

// Missing or unreadable text gives 0, so a caller that must tell an absent attribute from "0" has
// to look at the attribute itself.
int attributeInt(const pugi::xml_node& node, std::wstring_view attribute)
{
    return ReadInteger<int>(ValueOf(node, attribute));
}

// Negative text gives 0 and does not wrap round: "-1" is not 4294967295.
unsigned attributeUint(const pugi::xml_node& node, std::wstring_view attribute)
{
    return ReadInteger<unsigned>(ValueOf(node, attribute));
}

// Goes through double so that the text follows the same rules as in attributeDouble; "1e39" then
// becomes infinity in the narrowing step.
float attributeFloat(const pugi::xml_node& node, std::wstring_view attribute)
{
    return NarrowToFloat(ReadDouble(ValueOf(node, attribute)));
}

double attributeDouble(const pugi::xml_node& node, std::wstring_view attribute)
{
    return ReadDouble(ValueOf(node, attribute));
}

bool attributeBool(const pugi::xml_node& node, std::wstring_view attribute)
{
    return ReadBool(ValueOf(node, attribute));
}

// Applies ReadBool's rule to wide text. Cutting a wide character to char without the ASCII test
// would mislead: U+0131 would become 0x31, the digit '1', and read as true.
bool textReadsAsTrue(std::wstring_view text)
{
    // Only the first character counts, and only an ASCII one can make the text true.
    const char first = text.empty() || text.front() > 0x7f ? '\0' : static_cast<char>(text.front());
    return ReadBool(std::string_view(&first, 1));
}

}  // namespace zav::NHelperXML

// ---- Documents on disk ----

namespace zav::NHelperXML {

namespace {

using GetPath = CStreamLoadMgr::GetPath;
using Clock = std::chrono::steady_clock;

// The outermost element expected in the settings files. Section goes through it, so a file with
// another root has no sections here.
constexpr std::wstring_view kRoot = L"BrindleNovel";
// The searches for this are case-sensitive and need a slash on both sides, so they rely on
// GetFilepathFromTop giving the path in that form.
constexpr std::wstring_view kSaveFolder = L"/savedata/";
constexpr std::wstring_view kScrambledExtension = L".mcdat";

// Configuration files found, by normalised name. Guarded: the loader's worker may read the settings
// (for the scrambler key) while the core thread does.
std::mutex s_configPathsMutex;
// The key is the name asked for and the value is where it was found, possibly under Config/. An
// empty path records a search that failed.
std::unordered_map<std::wstring, NFilepath> s_configPaths;
// 0 not asked yet, 1 off, 2 on.
std::atomic<int> s_devMode{0};
// Set by the first settings load that succeeds from the write directory, so that this is logged
// once.
std::atomic<bool> s_writeDirectoryLoadLogged{false};

// A failed check whose condition is named rather than evaluated again.
bool IsDevMode()
{
    // Each load and save asks this, so the answer is kept. Two threads may both get past here
    // while it is 0; each then looks for itself and stores what it found.
    const int known = s_devMode.load();
    if (known != 0)
        return known == 2;
    // Nothing is stored here, so the question is asked again once the loader exists. Storing "off"
    // would settle it before the files could be looked for.
    if (!CStreamLoadMgr::Exists())
        return false;
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    // Only whether the file is there counts; it is not parsed.
    const bool on =
        loader.get_stream_overwriteIfExists(NFilepath(L"settings_dev.xml"), StreamLifetime::temporary,
                                            GetPath::read_dir, false) != nullptr ||
        loader.get_stream_overwriteIfExists(NFilepath(L"Config/settings_dev.xml"), StreamLifetime::temporary,
                                            GetPath::read_dir, false) != nullptr;
    // Holds until ResetFileCachesForTests clears it, so adding or removing settings_dev.xml during
    // a run does not switch saves between the plain and the scrambled name.
    s_devMode.store(on ? 2 : 1);
    return on;
}

// Load, save and GetSaveFilepath all ask here, which keeps them agreed on the name and the form of
// a file.
bool IsScrambledSavePath(const NFilepath& filepath)
{
    if (IsDevMode())
        return false;
    return filepath.GetFilepathFromTop().find(kSaveFolder) != std::wstring::npos;
}

// The extension of the file name is replaced; a dot in a folder name is not an extension.
NFilepath ToScrambledSaveName(const NFilepath& filepath)
{
    // "savedata/saveslot1.xml" becomes "savedata/saveslot1.mcdat", while "my.folder/slot" keeps
    // its dot and becomes "my.folder/slot.mcdat".
    std::wstring text = filepath.GetFilepathFromTop();
    const size_t slash = text.rfind(L'/');
    const size_t dot = text.rfind(L'.');
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        text.erase(dot);
    text += kScrambledExtension;
    return NFilepath(text);
}

// pugixml hands its output over in pieces, so each is appended; text is whole only after save has
// returned.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// Every document under "SaveData/" ends with a signed check line over the text before it: a cut or
// altered file is told from a whole one, and a document not made by this player from one that was.
// The older plain line (a fingerprint anyone can compute) is still read, for global data only.
constexpr std::string_view kCheckLinePrefix = "<!--zavren-check ";
// Followed by the byte count of the text, a space, the hash in hex and the end of the XML comment.
// A changed prefix would make existing files read as if they had no signed line.
constexpr std::string_view kSignedLinePrefix = "<!--zavren-sign ";

// Looks at the folder and not at dev mode, so a save written as plain XML in dev mode is signed
// too.
bool IsSaveDataPath(const NFilepath& filepath)
{
    return filepath.GetFilepathFromTop().find(kSaveFolder) != std::wstring::npos;
}

// Compares the first eight characters of the file name, so "saveslot12.xml" is a slot and
// "global0.xml" is not. The folder is not tested; LoadFile_Actual asks this only for paths that
// passed IsSaveDataPath.
bool IsSlotPath(const NFilepath& filepath)
{
    const std::wstring& text = filepath.GetFilepathFromTop();
    const size_t slash = text.rfind(L'/');
    return text.compare(slash == std::wstring::npos ? 0 : slash + 1, 8, L"saveslot") == 0;
}

// Rebuilds the older plain line for comparison in ReadCheckLine. Saving does not use it.
std::string CheckLine(std::string_view text)
{
    return fmt::format("{}{} {}-->", kCheckLinePrefix, text.size(), CoreUtility::Fnv1a64Hex(text));
}

// Nothing when no key can be had (already logged).
std::optional<std::string> SignedLine(std::string_view text)
{
    // The hash covers the text without the line itself, so the reader has to cut the line off
    // before verifying.
    const std::optional<SaveKey::Mac> mac = SaveKey::Sign(text);
    if (!mac)
        return std::nullopt;
    return fmt::format("{}{} {}-->", kSignedLinePrefix, text.size(), SaveKey::Hex(*mac));
}

// LoadFile_Actual weighs the state together with the kind of file: plain is accepted for global
// data and, outside dev mode, refused for a slot.
enum class CheckLineState {
    missing,
    signed_here,   // signed with this player's key
    not_signed_here,  // a signed line that does not verify: another key, or altered
    plain,         // the plain fingerprint line, matching
    differs,       // the plain fingerprint line, not matching
};

// The line at the end, without trailing line breaks or spaces.
std::string_view TrimmedTail(std::string_view bytes, size_t at)
{
    // The position given is where the prefix starts. Line breaks or spaces added after the line do
    // not spoil the match, but other bytes do.
    std::string_view tail = bytes.substr(at);
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' '))
        tail.remove_suffix(1);
    return tail;
}

// The signed line's hash when the line is well formed and counts the text before it.
std::optional<SaveKey::Mac> SignedLineMac(std::string_view tail, size_t textSize)
{
    // The count is written out afresh and compared as text, so "01200" does not pass for 1200, and
    // a text that lost or gained bytes fails before its hash is worked out.
    const std::string head = fmt::format("{}{} ", kSignedLinePrefix, textSize);
    constexpr std::string_view end = "-->";
    // The length test keeps the subtraction below from going under zero on a short tail.
    if (!tail.starts_with(head) || !tail.ends_with(end) || tail.size() < head.size() + end.size())
        return std::nullopt;
    return SaveKey::FromHex(tail.substr(head.size(), tail.size() - head.size() - end.size()));
}

// The bounds scripts meet, met by a save document before it is parsed: parsing anything larger
// would cost seconds and gigabytes before a reader could refuse it.
constexpr size_t kMaxSavedVariables = 100'000;
// Counted for each parent element by itself, not over the whole document.
constexpr size_t kMaxSavedListElements = 1'000'000;
// Applies to one attribute value or one run of text, in characters and not in bytes.
constexpr size_t kMaxSavedTextLength = 1'000'000;

// Characters of raw XML text as read back: UTF-8 lead bytes, an entity reference counted as one.
size_t TextLength(std::string_view raw)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are passed over, so the two bytes C3 A9
    // count as one character. For an entity, i jumps to its semicolon and the ampersand supplies
    // the count; with no semicolon after it, the ampersand counts as itself.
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

// A text has at least as many bytes as characters, so the size test settles short texts without a
// count.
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
    size_t at = 0;
    // Past the end of the construct closed by `close` from `from`, or the end of the bytes.
    const auto after = [&](std::string_view close, size_t from) {
        const size_t found = bytes.find(close, from);
        return found == npos ? bytes.size() : found + close.size();
    };
    while (at < bytes.size()) {
        // The text before the next tag, or after the last one, is measured before the tag itself
        // is looked at.
        const size_t open = bytes.find('<', at);
        if (TextTooLong(bytes.substr(at, (open == npos ? bytes.size() : open) - at)))
            return text;
        if (open == npos)
            break;
        const std::string_view rest = bytes.substr(open);
        // Comments and CDATA also begin with "<!", so both must be tested before the general case.
        // Stepping over them whole keeps a '<' inside from being counted as an element.
        if (rest.starts_with("<!--")) {
            at = after("-->", open + 4);
        } else if (rest.starts_with("<![CDATA[")) {
            at = after("]]>", open + 9);
            if (TextTooLong(bytes.substr(open + 9, at - open - 9)))
                return text;
        } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
            at = after(">", open);
        } else if (rest.starts_with("</")) {
            // A closing tag with nothing open is ignored here, as popping an empty vector is
            // undefined.
            if (!children.empty())
                children.pop_back();
            at = after(">", open);
        } else {
            // The new element counts towards the innermost open one. The outermost has no parent
            // and is not counted. Child number 1,000,000 passes and the next is refused.
            if (!children.empty() && ++children.back() > kMaxSavedListElements)
                return L"a list of more than 1,000,000 elements";
            size_t i = open + 1;
            while (i < bytes.size() && !IsXmlSpace(bytes[i]) && bytes[i] != '/' && bytes[i] != '>')
                ++i;
            // Counted at whatever depth the element stands, over the whole document.
            if (bytes.substr(open + 1, i - open - 1) == "vnvar" && ++variables > kMaxSavedVariables)
                return L"more than 100,000 variables";
            bool empty = false;
            // Quoted values are jumped over whole, because a '>' inside one would otherwise end
            // the tag early.
            while (i < bytes.size() && bytes[i] != '>') {
                if (bytes[i] == '"' || bytes[i] == '\'') {
                    const size_t end = bytes.find(bytes[i], i + 1);
                    if (end == npos)
                        return {};
                    if (TextTooLong(bytes.substr(i + 1, end - i - 1)))
                        return text;
                    i = end;
                }
                // Ends up telling whether the character just before '>' was a slash. Such an
                // element has no closing tag, so pushing it would leave it open and later siblings
                // would be counted as its children.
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

CheckLineState ReadCheckLine(std::string_view bytes)
{
    // The last match is taken, so the same words earlier in the document do not count. Once a
    // signed prefix is found it alone decides: a failed signature does not fall back to the plain
    // line.
    if (const size_t at = bytes.rfind(kSignedLinePrefix); at != std::string_view::npos) {
        const std::string_view text = bytes.substr(0, at);
        const std::optional<SaveKey::Mac> mac = SignedLineMac(TrimmedTail(bytes, at), text.size());
        return mac && SaveKey::Verifies(text, *mac) ? CheckLineState::signed_here : CheckLineState::not_signed_here;
    }
    const size_t at = bytes.rfind(kCheckLinePrefix);
    if (at == std::string_view::npos)
        return CheckLineState::missing;
    // The line is compared whole, so a wrong count, a wrong fingerprint or extra text behind it
    // all give differs.
    return TrimmedTail(bytes, at) == CheckLine(bytes.substr(0, at)) ? CheckLineState::plain : CheckLineState::differs;
}

// SignedLine covers exactly these bytes. A change of indent or encoding here affects files written
// afterwards; older ones are verified against their own bytes.
std::string Serialise(const pugi::xml_document& doc)
{
    StringWriter writer;
    doc.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    return std::move(writer.text);
}

// The deepest element nesting the engine accepts in a document of its own. Values nest at most 128
// containers (two elements each) and scene trees far less; a deeper file is damaged or hostile, and
// writing it back costs time and memory by the square of its depth.
constexpr int kMaxElementDepth = 1000;

// The nesting of the document's elements, counted up to just past the limit, without recursion.
int ElementDepth(const pugi::xml_document& doc)
{
    // The number of elements above the current node, so a node at depth 0 is on level 1. One
    // element inside another inside a third gives 3, and an empty document gives 0.
    int depth = 0;
    int deepest = 0;
    pugi::xml_node node = doc.first_child();
    // Stops once 1001 is reached, since the caller only needs to know that the limit was passed.
    while (node && deepest <= kMaxElementDepth) {
        if (node.type() == pugi::node_element) {
            deepest = std::max(deepest, depth + 1);
            if (node.first_child()) {
                node = node.first_child();
                ++depth;
                continue;
            }
        }
        // With no child to enter, climbs until a node has a next sibling. Arriving at the document
        // itself means that the whole tree was walked.
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == doc)
                return deepest;
        }
        if (node)
            node = node.next_sibling();
    }
    return deepest;
}

// Why the bytes are no usable document (empty when they are): the parser's reason and offset, or a
// nesting beyond the limit (the document is then emptied).
std::wstring ParseDocument(pugi::xml_document& doc, const std::string& bytes)
{
    // load_buffer drops what doc held and copies the bytes, so the caller's buffer may go
    // afterwards. parse_default keeps comments out of the tree, so a loaded check line is not
    // carried along and the next save adds just one.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    // After a failed parse doc may hold the part read so far, so callers must go by the returned
    // text and not by doc.
    if (!parsed)
        return fmt::format(L"does not parse: {} at byte offset {}", NHelper::s2ws(parsed.description()),
                           static_cast<long long>(parsed.offset));
    if (ElementDepth(doc) > kMaxElementDepth) {
        doc.reset();
        return fmt::format(L"nests elements deeper than {} levels", kMaxElementDepth);
    }
    return {};
}

// A missing root or section gives a null node, which the attribute readers turn into empty text, 0
// or false.
pugi::xml_node Section(const pugi::xml_document& doc, std::wstring_view section)
{
    return childNamed(childNamed(doc, kRoot), section);
}

std::wstring GetOrAddAttribute(std::wstring_view section, std::wstring_view attribute)
{
    pugi::xml_document config;
    if (!LoadConfigFile(config)) {
        CHECK_FAILED("LoadConfigFile(config)");
        return {};
    }
    const auto [found, wasMissing] = getAttribute(Section(config, section), attribute);
    // A failed write is only logged, and the caller still gets its value, which is empty for an
    // attribute added just now.
    if (wasMissing && !SaveConfigFile(config))
        ZAV_LOG_WARNING(L"{} update failed. potential write-failure to read-only directory", L"settings.xml");
    return attributeValue(found);
}

}  // namespace

std::wstring attributeValue(const pugi::xml_attribute& attribute) { return NHelper::s2ws(attribute.value()); }

pugi::xml_node getChildOrAdd(pugi::xml_node node, std::wstring_view child)
{
    pugi::xml_node found = childNamed(node, child);
    return found ? found : appendChild(node, child);
}

// The flag is true when the attribute was not there before. The document has then changed, which
// tells GetOrAddAttribute to save it.
std::pair<pugi::xml_attribute, bool> getAttribute(pugi::xml_node node, std::wstring_view attribute)
{
    const std::string key = NHelper::ws2s(attribute);
    if (pugi::xml_attribute found = node.attribute(key.c_str()))
        return {found, false};
    return {node.append_attribute(key.c_str()), true};
}

// Values are compared as exact text, so "01" does not match "1". A new child gets the attribute at
// once, so the next call with the same arguments finds it.
pugi::xml_node getChildByAttributeOrAdd(pugi::xml_node node, std::wstring_view child, std::wstring_view attribute,
                                        std::wstring_view value)
{
    const std::string childKey = NHelper::ws2s(child);
    const std::string attributeKey = NHelper::ws2s(attribute);
    const std::string valueText = NHelper::ws2s(value);
    if (pugi::xml_node found =
            node.find_child_by_attribute(childKey.c_str(), attributeKey.c_str(), valueText.c_str()))
        return found;
    pugi::xml_node added = node.append_child(childKey.c_str());
    appendAttribute(added, attribute, value);
    return added;
}

// Writes the whole document when the last owner lets go, whether or not it was changed. A
// destructor has no result to return, so a failure is reported through the check.
XmlAutoSave::~XmlAutoSave()
{
    if (saveOnRelease && !SaveConfigFile(doc))
        CHECK_FAILED("zav::NHelperXML::SaveConfigFile(doc)");
}

// Callers pass the plain name, and the scrambled one is worked out here. When the result is false
// doc may have been changed and must not be used.
bool LoadFile_Actual(pugi::xml_document& doc, const NFilepath& filepath, CStreamLoadMgr::GetPath where)
{
    if (!CStreamLoadMgr::Exists()) {
        ZAV_LOG_ERROR(L"NHelperXML requires CStreamLoadMgr");
        return false;
    }
    const auto start = Clock::now();
    const bool scrambled = IsScrambledSavePath(filepath);
    const NFilepath actual = scrambled ? ToScrambledSaveName(filepath) : filepath;

    std::string bytes;
    if (where == GetPath::write_dir) {
        // Straight from the file into the one buffer read below: a large save is not held twice.
        bytes = CStreamLoadMgr::GetInstance().read_string(actual, where);
        // An empty result is treated as "no file" and not logged, so LoadConfigFile can go on
        // quietly to the read directory.
        if (bytes.empty())
            return false;
    } else {
        const auto stream = CStreamLoadMgr::GetInstance().get_stream_overwriteIfExists(
            actual, StreamLifetime::temporary, where, false);
        if (!stream)
            return false;
        bytes = stream->GetData();
    }
    // SaveFile_Actual makes the same call, so it has to be its own inverse. It must come before
    // the check line is read, because the line was added before scrambling.
    if (scrambled)
        ScrambleBuffer(bytes, -1, GetScrambleKey());

    if (IsSaveDataPath(filepath)) {
        const CheckLineState check = ReadCheckLine(bytes);
        const bool slot = IsSlotPath(filepath);
        const std::wstring& name = filepath.GetFilepathFromTop();
        // This branch must come first: in dev mode it lets a slot in whatever state through with a
        // warning. Global data does not take it, so a signature that fails to verify is refused
        // there in dev mode too.
        if (check != CheckLineState::signed_here && slot && IsDevMode()) {
            // An author may edit a plain slot by hand.
            ZAV_LOG_WARNING(L"Xml file ({}) does not match its check line; read as edited by hand", name);
        } else if (check == CheckLineState::not_signed_here || (check == CheckLineState::plain && slot)) {
            // Slots carry script commands: only this player's own may run them.
            ZAV_LOG_ERROR(L"save was not made by this player: '{}'", name);
            return false;
        } else if (check == CheckLineState::differs || (check == CheckLineState::missing && slot)) {
            ZAV_LOG_ERROR(L"Xml file ({}) is damaged: {}", name,
                          check == CheckLineState::missing ? L"its check line is missing (cut short?)"
                                                           : L"it does not match its check line");
            return false;
        } else if (check == CheckLineState::plain) {
            // Global data holds values only: its plain form is read this once and signed when next written.
            ZAV_LOG(L"Xml file ({}) has no signature yet; it is signed when next written", name);
        }
        // Applies to a correctly signed file as well as to a slot edited by hand.
        if (const std::wstring beyond = BeyondSaveBounds(bytes); !beyond.empty()) {
            ZAV_LOG_ERROR(L"Xml file ({}) is refused: it holds {}", name, beyond);
            return false;
        }
    }
    const std::wstring problem = ParseDocument(doc, bytes);
    if (!problem.empty()) {
        ZAV_LOG_ERROR(L"Xml file ({}) {}", filepath.GetFilepathFromTop(), problem);
        return false;
    }
    NHelper::CalcTimePassed(start, fmt::format(L"xml: LoadFile_Actual. {}", actual.GetFilepathFromTop()));
    return true;
}

bool LoadFile(pugi::xml_document& doc, const NFilepath& filepath)
{
    return LoadFile_Actual(doc, filepath, GetPath::read_dir);
}

// Without a loader this fails silently, where LoadFile_Actual would log an error.
bool LoadFile_FromWriteDirectory(pugi::xml_document& doc, const NFilepath& filepath)
{
    if (!CStreamLoadMgr::Exists())
        return false;
    return LoadFile_Actual(doc, filepath, GetPath::write_dir);
}

bool SaveFile_Actual(const pugi::xml_document& doc, const NFilepath& filepath, CStreamLoadMgr::GetPath where)
{
    if (!CStreamLoadMgr::Exists()) {
        ZAV_LOG_ERROR(L"NHelperXML requires CStreamLoadMgr");
        return false;
    }
    std::string bytes = Serialise(doc);
    // The line is added to the very bytes just serialised and before they are scrambled. Without a
    // key nothing is written, so the file already on disk stays as it was.
    if (IsSaveDataPath(filepath)) {
        const std::optional<std::string> line = SignedLine(bytes);
        if (!line) {
            ZAV_LOG_ERROR(L"xml file: {} could not be saved: it cannot be signed", filepath.GetFilepathFromTop());
            return false;
        }
        bytes += *line;
    }

    NFilepath actual = filepath;
    const auto start = Clock::now();
    // Content and name change together, and a load asks the same question, so it looks for the
    // name written here.
    if (IsScrambledSavePath(filepath)) {
        ScrambleBuffer(bytes, -1, GetScrambleKey());
        actual = ToScrambledSaveName(filepath);
        NHelper::CalcTimePassed(start, fmt::format(L"xml: encrypt. {}", actual.GetFilepathFromTop()));
    }
    NHelper::CalcTimePassed(start, fmt::format(L"xml: encrypt-out. {}", actual.GetFilepathFromTop()));

    const auto writeStart = Clock::now();
    if (!CStreamLoadMgr::GetInstance().write_string(actual, where, bytes)) {
        ZAV_LOG_ERROR(L"xml file: {} could not be saved", actual.GetFilepathFromTop());
        return false;
    }
    NHelper::CalcTimePassed(writeStart, fmt::format(L"xml: write_string. {}", actual.GetFilepathFromTop()));
    return true;
}

bool SaveFile(const pugi::xml_document& doc, const NFilepath& filepath)
{
    return SaveFile_Actual(doc, filepath, GetPath::write_dir);
}

// LoadFile reads the file in full, so one that is there but does not parse counts as absent.
// ConfigFileProblem tells the two apart.
bool ConfigFileExists()
{
    pugi::xml_document doc;
    return LoadFile(doc, NFilepath(L"settings.xml")) || LoadFile(doc, NFilepath(L"Config/settings.xml"));
}

// Empty as soon as one candidate is usable, so a broken settings.xml is not reported when
// Config/settings.xml is good. Otherwise the first problem met is returned, and "does not exist"
// is left for when neither file can be opened or there is no loader.
std::wstring ConfigFileProblem()
{
    if (!CStreamLoadMgr::Exists())
        return L"settings.xml file does not exist";
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    std::wstring first;
    for (const wchar_t* name : {L"settings.xml", L"Config/settings.xml"}) {
        const auto stream = loader.get_stream_overwriteIfExists(NFilepath(name), StreamLifetime::temporary,
                                                                GetPath::read_dir, false);
        if (!stream)
            continue;
        pugi::xml_document doc;
        std::wstring problem = ParseDocument(doc, stream->GetData());
        if (problem.empty() && !Section(doc, L"Settings"))
            problem = fmt::format(L"has no <{}> element with a <Settings> element in it", kRoot);
        if (problem.empty())
            return {};
        if (first.empty())
            first = fmt::format(L"{} exists but {}", name, problem);
    }
    return first.empty() ? std::wstring(L"settings.xml file does not exist") : first;
}

// Tries the name as given, then under Config/. Each try is a full load, so a file that does not
// parse is passed over like a missing one. A failed search is remembered as an empty path, which
// later calls get without a new search.
NFilepath getConfigFile_filepath_actual(const NFilepath& name)
{
    const std::wstring& key = name.GetFilepathFromTop();
    {
        // Held for the lookup alone and not during the loads below: the mutex is not recursive,
        // and the loader's worker may need it too.
        std::lock_guard<std::mutex> lock(s_configPathsMutex);
        const auto cached = s_configPaths.find(key);
        if (cached != s_configPaths.end())
            return cached->second;
    }

    NFilepath found;
    pugi::xml_document doc;
    if (LoadFile(doc, name)) {
        found = name;
    } else {
        const NFilepath underConfig(L"Config/" + name.relative_path_from_zav_top());
        if (LoadFile(doc, underConfig)) {
            found = underConfig;
        } else {
            CHECK_FAILED("false",
                        NHelper::ws2s(fmt::format(L"file: '{}' does not exist.", key)));
        }
    }
    std::lock_guard<std::mutex> lock(s_configPathsMutex);
    // Another thread may have got there first; both found the same file.
    return s_configPaths.emplace(key, found).first->second;
}

NFilepath getConfigFile_filepath() { return getConfigFile_filepath_actual(NFilepath(L"settings.xml")); }

NFilepath getConfigDevFile_filepath() { return getConfigFile_filepath_actual(NFilepath(L"settings_dev.xml")); }

// Prefers the copy in the write directory, where SaveConfigFile puts changes, and falls back to
// the read directory when that copy is missing or does not parse.
bool LoadConfigFile(pugi::xml_document& doc)
{
    const NFilepath filepath = getConfigFile_filepath();
    if (LoadFile_FromWriteDirectory(doc, filepath)) {
        if (!s_writeDirectoryLoadLogged.exchange(true))
            ZAV_LOG(L"LoadConfigFile from write directory success. path: '{}'",
                    CStreamLoadMgr::GetInstance().GetWriteDirectory() + filepath.relative_path_from_zav_top());
        return true;
    }
    return LoadConfigFile_FromReadDirectory(doc);
}

bool LoadConfigFile_FromReadDirectory(pugi::xml_document& doc) { return LoadFile(doc, getConfigFile_filepath()); }

bool SaveConfigFile(const pugi::xml_document& doc) { return SaveFile(doc, getConfigFile_filepath()); }

bool LoadConfigDevFile(pugi::xml_document& doc) { return LoadFile(doc, getConfigDevFile_filepath()); }

bool SaveConfigDevFile(const pugi::xml_document& doc) { return SaveFile(doc, getConfigDevFile_filepath()); }

// The node points into the document, so both are returned together and the node must not outlive
// it. Moving a pugixml document keeps handles to its elements valid, so the node can be taken
// before the move; afterwards config no longer holds the tree.
XmlSection getConfigSettings()
{
    pugi::xml_document config;
    if (!LoadConfigFile(config))
        CHECK_FAILED("LoadConfigFile(config)");
    const pugi::xml_node node = Section(config, L"Settings");
    return XmlSection{node, std::move(config)};
}

XmlSection getConfigGameSettings()
{
    pugi::xml_document config;
    if (!LoadConfigFile(config))
        CHECK_FAILED("LoadConfigFile(config)");
    const pugi::xml_node node = Section(config, L"GameSettings");
    return XmlSection{node, std::move(config)};
}

// Skips the copy in the write directory that getConfigSettings would prefer.
XmlSection getConfigSettings_FromReadDirectory()
{
    pugi::xml_document config;
    if (!LoadConfigFile_FromReadDirectory(config))
        CHECK_FAILED("LoadConfigFile_FromReadDirectory(config)");
    const pugi::xml_node node = Section(config, L"Settings");
    return XmlSection{node, std::move(config)};
}

XmlSection getConfigDevEditorSettings()
{
    pugi::xml_document config;
    const NFilepath filepath_from_zav_top = getConfigDevFile_filepath();
    if (!LoadFile(config, filepath_from_zav_top))
        CHECK_FAILED("NHelperXML::LoadFile(config, filepath_from_zav_top)");
    const pugi::xml_node node = Section(config, L"EditorSettings");
    return XmlSection{node, std::move(config)};
}

// Null when the settings cannot be loaded, so test the result. The document is loaded inside the
// shared object because both section nodes point into it. Each call loads its own copy: of two
// alive at once, the one released last writes its whole document over the other's changes.
std::shared_ptr<XmlAutoSave> getConfigSettings_autoSave()
{
    auto ret_ = std::make_shared<XmlAutoSave>();
    if (!LoadConfigFile(ret_->doc)) {
        CHECK_FAILED("LoadConfigFile(ret_.doc)");
        return {};
    }
    ret_->settings = Section(ret_->doc, L"Settings");
    ret_->gameSettings = Section(ret_->doc, L"GameSettings");
    // Turned on only after the load has succeeded, so that the destructor writes back a complete
    // document.
    ret_->saveOnRelease = true;
    return ret_;
}

// Merely asking can write the settings file, since a missing attribute is added empty and saved.
std::wstring getOrAddAttribute_fromConfigSetting(std::wstring_view attribute)
{
    return GetOrAddAttribute(L"Settings", attribute);
}

std::wstring getOrAddAttribute_fromConfigGameSetting(std::wstring_view attribute)
{
    return GetOrAddAttribute(L"GameSettings", attribute);
}

// The name the file has on disk. LoadFile and SaveFile take the plain name and do this step
// themselves.
NFilepath GetSaveFilepath(const NFilepath& filepath)
{
    return IsScrambledSavePath(filepath) ? ToScrambledSaveName(filepath) : filepath;
}

// App type 3 gets SaveData/test_global0.xml, so its runs leave global0.xml alone.
NFilepath GetGlobalSaveFilepath()
{
    const bool headless =
        CoreMgr::Exists() && CoreMgr::GetInstance().GetApp() && CoreMgr::GetInstance().GetApp()->GetAppType() == 3;
    return NFilepath(std::wstring(headless ? L"SaveData/test_" : L"SaveData/") + L"global0.xml");
}

// Makes the next calls look at the disk again after a test has changed files. Only the map needs
// the lock, as the other two are atomic.
void ResetFileCachesForTests()
{
    {
        std::lock_guard<std::mutex> lock(s_configPathsMutex);
        s_configPaths.clear();
    }
    s_devMode.store(0);
    s_writeDirectoryLoadLogged.store(false);
}

// For values beyond int: "3000000000" is read whole here, while attributeInt would stop at
// 2147483647.
long long attributeInt64(const pugi::xml_node& node, std::wstring_view attribute)
{
    return ReadInteger<long long>(ValueOf(node, attribute));
}

}  // namespace zav::NHelperXML
