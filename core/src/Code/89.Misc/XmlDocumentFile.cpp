#include "Code/89.Misc/XmlDocumentFile.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/ReadBound.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"
#include "Code/89.Misc/LocalTime.h"
#include "Code/89.Misc/TextEdit.h"
#include "Code/89.Misc/XmlSaveData.h"
#include "Platform/Fs.h"

namespace zav::NHelperXML {

namespace {

using GetPath = CStreamLoadMgr::GetPath;
using Clock = std::chrono::steady_clock;

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// The deepest element nesting the engine accepts in a document of its own. Values nest at most 128
// containers (two elements each) and scene trees far less; a deeper file is damaged or hostile, and
// writing it back costs time and memory by the square of its depth.
constexpr int kMaxElementDepth = 1000;

// The nesting of the document's elements, counted up to just past the limit, without recursion.
int ElementDepth(const pugi::xml_document& doc)
{
    int depth = 0;
    int deepest = 0;
    pugi::xml_node node = doc.first_child();
    while (node && deepest <= kMaxElementDepth) {
        if (node.type() == pugi::node_element) {
            deepest = std::max(deepest, depth + 1);
            if (node.first_child()) {
                node = node.first_child();
                ++depth;
                continue;
            }
        }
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

// False, after one error, when the load refused a file that is there (too large, no regular file);
// a missing file is the caller's to report.
bool RefusedFile(const NFilepath& filepath)
{
    if (!CStreamLoadMgr::LoadRefusal().empty())
        ZAV_LOG_ERROR(L"Xml file ({}) refused: {}", filepath.GetFilepathFromTop(), CStreamLoadMgr::LoadRefusal());
    return false;
}

}  // namespace

std::string SerialiseDocument(const pugi::xml_document& doc)
{
    StringWriter writer;
    doc.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    return std::move(writer.text);
}

std::wstring ParseDocument(pugi::xml_document& doc, const std::string& bytes)
{
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed)
        return fmt::format(L"does not parse: {} at byte offset {}", NHelper::s2ws(parsed.description()),
                           static_cast<long long>(parsed.offset));
    if (ElementDepth(doc) > kMaxElementDepth) {
        doc.reset();
        return fmt::format(L"nests elements deeper than {} levels", kMaxElementDepth);
    }
    return {};
}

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
        CStreamLoadMgr::ClearLoadRefusal();
        bytes = CStreamLoadMgr::GetInstance().read_string(actual, where, ReadBound::kXmlBytes);
        if (bytes.empty())
            return RefusedFile(filepath);
    } else {
        const auto stream = CStreamLoadMgr::GetInstance().get_stream_overwriteIfExists(
            actual, StreamLifetime::temporary, where, false);
        if (!stream)
            return RefusedFile(filepath);
        bytes = stream->GetData();
    }
    if (scrambled)
        ScrambleBuffer(bytes, -1, GetScrambleKey());

    if (!SaveDataReadable(bytes, filepath))
        return false;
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

bool LoadFile_FromWriteDirectory(pugi::xml_document& doc, const NFilepath& filepath)
{
    if (!CStreamLoadMgr::Exists())
        return false;
    return LoadFile_Actual(doc, filepath, GetPath::write_dir);
}

NFilepath StoredName(const NFilepath& filepath)
{
    return IsScrambledSavePath(filepath) ? ToScrambledSaveName(filepath) : filepath;
}

bool PrepareStoredBytes(std::string& bytes, const NFilepath& filepath)
{
    if (!SignSaveData(bytes, filepath))
        return false;
    if (IsScrambledSavePath(filepath))
        ScrambleBuffer(bytes, -1, GetScrambleKey());
    return true;
}

bool SaveFile_Actual(const pugi::xml_document& doc, const NFilepath& filepath, CStreamLoadMgr::GetPath where)
{
    if (!CStreamLoadMgr::Exists()) {
        ZAV_LOG_ERROR(L"NHelperXML requires CStreamLoadMgr");
        return false;
    }
    std::string bytes = SerialiseDocument(doc);
    const auto start = Clock::now();
    const NFilepath actual = StoredName(filepath);
    if (!PrepareStoredBytes(bytes, filepath))
        return false;
    NHelper::CalcTimePassed(start, fmt::format(L"xml: encrypt-out. {}", actual.GetFilepathFromTop()));

    const auto writeStart = Clock::now();
    if (!CStreamLoadMgr::GetInstance().write_string(actual, where, bytes, StoredFileMode(filepath))) {
        // The system's reason (a full disk, no access); a link leading out has said so itself.
        const int error = Fs::LastFailure() == Fs::Failure::outside ? 0 : Fs::LastError();
        ZAV_LOG_ERROR(L"xml file: {} could not be saved{}", actual.GetFilepathFromTop(),
                      error == 0 ? std::wstring()
                                 : L": " + NHelper::s2ws(std::error_code(error, std::generic_category()).message()));
        return false;
    }
    NHelper::CalcTimePassed(writeStart, fmt::format(L"xml: write_string. {}", actual.GetFilepathFromTop()));
    return true;
}

bool SaveFile(const pugi::xml_document& doc, const NFilepath& filepath)
{
    return SaveFile_Actual(doc, filepath, GetPath::write_dir);
}

}  // namespace zav::NHelperXML
