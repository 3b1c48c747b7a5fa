/*
 * Compares a file's opening bytes with the kind its path's ending names, and words the difference
 * for a message. Two tables of test functions drive it: one ties an ending to the test its file
 * must pass, the other ties tests to descriptions. Mismatch uses the first and, only after that
 * test fails, asks Contents, which tries ISO media before walking the second. No state is kept
 * between calls.
 */
#include "Code/88.Managers/ResourceMgrs/00/ContentSignature.h"

#include <array>
#include <cstddef>

#include <fmt/format.h>
#include <fmt/xchar.h>

namespace zav {

namespace {

struct Kind {
    // Carries its article, because it completes "it holds ...".
    const wchar_t* name;
    bool (*begins)(std::string_view bytes);
};

// The size test comes first: compare throws when the offset lies past the end, so short or empty
// input must answer false before it. "WAVE" at offset 8 needs at least 12 bytes.
bool At(std::string_view bytes, std::size_t offset, std::string_view part)
{
    return bytes.size() >= offset + part.size() && bytes.compare(offset, part.size(), part) == 0;
}

bool Ebml(std::string_view b) { return At(b, 0, "\x1A\x45\xDF\xA3"); }
bool Ogg(std::string_view b) { return At(b, 0, "OggS"); }
bool Mpeg(std::string_view b)
{
    // The explicit length of 4 is needed because these literals start with zero bytes: a view made
    // from the bare literal would be empty and match any input.
    return At(b, 0, std::string_view("\x00\x00\x01\xBA", 4)) || At(b, 0, std::string_view("\x00\x00\x01\xB3", 4));
}
// RIFF is a shared container whose form type follows a four-byte size, so only the word at offset
// 8 tells sound from WebP or AVI.
bool Wave(std::string_view b) { return (At(b, 0, "RIFF") || At(b, 0, "RIFX") || At(b, 0, "RF64")) && At(b, 8, "WAVE"); }
// A tag may come first.
bool Flac(std::string_view b) { return At(b, 0, "fLaC") || At(b, 0, "ID3"); }
bool Mp3(std::string_view b)
{
    // Without a tag, a frame starts with eleven set bits. FF FB passes since FB & E0 is E0; a
    // JPEG's FF D8 does not, as D8 & E0 is C0. The casts matter where char is signed.
    return At(b, 0, "ID3") || (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF &&
                               (static_cast<unsigned char>(b[1]) & 0xE0) == 0xE0);
}
bool Png(std::string_view b) { return At(b, 0, "\x89PNG\r\n\x1A\n"); }
bool Jpeg(std::string_view b) { return At(b, 0, "\xFF\xD8\xFF"); }
bool Gif(std::string_view b) { return At(b, 0, "GIF8"); }
bool WebP(std::string_view b) { return At(b, 0, "RIFF") && At(b, 8, "WEBP"); }
bool Avi(std::string_view b) { return At(b, 0, "RIFF") && At(b, 8, "AVI "); }
// ISO base media (MP4, QuickTime): a first box of type "ftyp".
bool IsoMedia(std::string_view b) { return At(b, 4, "ftyp"); }

// The video format of an ISO media file: the first sample description ("stsd" box) whose first
// entry names a video format known here.
const wchar_t* IsoVideoFormat(std::string_view b)
{
    static constexpr struct {
        std::string_view fourcc;
        const wchar_t* name;
    } kFormats[] = {
        {"avc1", L"H.264"}, {"avc3", L"H.264"}, {"hvc1", L"H.265"}, {"hev1", L"H.265"},
        {"av01", L"AV1"},   {"vp09", L"VP9"},   {"mp4v", L"MPEG-4"},
    };
    // A plain text search, not a walk of the boxes. A sound track's "stsd" names a format outside
    // the table, so the search moves on to the next one. With "stsd" at 100 the format is read at
    // 116; past the end, At answers false.
    for (std::size_t at = b.find("stsd"); at != std::string_view::npos; at = b.find("stsd", at + 4)) {
        // After the type: version and flags, the entry count, the first entry's size, its format.
        const std::size_t format = at + 16;
        for (const auto& known : kFormats)
            if (At(b, format, known.fourcc))
                return known.name;
    }
    return nullptr;
}

// What a file holds, by its first bytes; the order matters where one signature begins another's.
constexpr std::array<Kind, 11> kContents = {{
    {L"a PNG picture", Png},
    {L"a JPEG picture", Jpeg},
    {L"a GIF picture", Gif},
    {L"a WebP picture", WebP},
    {L"an AVI movie", Avi},
    {L"WAVE sound", Wave},
    {L"an Ogg stream", Ogg},
    {L"a WebM movie", Ebml},
    {L"FLAC sound", [](std::string_view b) { return At(b, 0, "fLaC"); }},
    {L"an MPEG stream", Mpeg},
    {L"MP3 sound", Mp3},
}};

struct Ending {
    const wchar_t* ending;
    // Has no article, unlike Kind's name, because it follows "its name says".
    const wchar_t* kind;
    bool (*begins)(std::string_view bytes);
};

// Endings are compared exactly and in lower case, so ".OGG" matches no row and goes unchecked; a
// normalised game path is already folded.
constexpr std::array<Ending, 8> kEndings = {{
    {L".webm", L"WebM", Ebml},
    {L".ogv", L"Ogg", Ogg},
    {L".mpg", L"MPEG", Mpeg},
    {L".mpeg", L"MPEG", Mpeg},
    {L".ogg", L"Ogg", Ogg},
    {L".flac", L"FLAC", Flac},
    {L".wav", L"WAVE", Wave},
    {L".mp3", L"MP3", Mp3},
}};

}  // namespace

std::wstring ContentSignature::Mismatch(std::wstring_view path, std::string_view bytes)
{
    for (const Ending& ending : kEndings) {
        const std::wstring_view tail(ending.ending);
        // The length test guards the subtraction, which would wrap for a path shorter than the
        // ending. For "a.ogg" the tail starts at 5 - 4 = 1.
        if (path.size() < tail.size() || path.substr(path.size() - tail.size()) != tail)
            continue;
        if (ending.begins(bytes))
            return {};
        std::wstring why = L"its name says " + std::wstring(ending.kind) + L", but it ";
        // Empty input fails each of the tests above, so it is told apart here for a clearer
        // reason.
        if (bytes.empty())
            return why + L"is empty";
        if (const std::wstring contents = Contents(bytes); !contents.empty())
            return why + L"holds " + contents;
        return why + L"does not begin as one does";
    }
    return {};
}

std::wstring ContentSignature::Contents(std::string_view bytes)
{
    // Handled outside the table because its description is built from the video format found,
    // while the table's are fixed texts.
    if (IsoMedia(bytes)) {
        const wchar_t* video = IsoVideoFormat(bytes);
        return video ? fmt::format(L"an MP4 movie of {} video", video) : std::wstring(L"an MP4 movie");
    }
    for (const Kind& kind : kContents)
        if (kind.begins(bytes))
            return kind.name;
    return {};
}

bool ContentSignature::BeginsAsMpeg(std::string_view bytes) { return Mpeg(bytes); }

}  // namespace zav
