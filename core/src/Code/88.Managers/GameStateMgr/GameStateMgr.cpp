#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/89.Misc/SaveKey.h"
#include "Code/90.Utility/Fnv1a.h"
#include "Code/88.Managers/ResourceMgrs/00/ReadBound.h"
#include "Platform/Fs.h"
#include "Platform/Gfx/PixelRead.h"

namespace zav {

namespace {

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool OneOf(std::string_view text, std::initializer_list<std::string_view> choices)
{
    return std::find(choices.begin(), choices.end(), text) != choices.end();
}

}  // namespace

const std::wstring_view CGameStateMgr::kSaveElements[10] = {
    L"Info", L"CParserMgr", L"TextTables", L"Entities", L"CTweenMgr",
    L"CColliderMgr", L"CPathfinderMgr", L"CInputMgr", L"SysEntities", L"SysVars"};

CGameStateMgr::SaveOptions::SaveOptions() : prev_engine_state(CoreHelper::CoreVars().engineState) {}

CGameStateMgr::LoadOptions::LoadOptions() : prev_engine_state(CoreHelper::CoreVars().engineState) {}

CGameStateMgr::CGameStateMgr() = default;

// Nothing is written here: the engine close has written the global data.
CGameStateMgr::~CGameStateMgr() { HandOverPictures(true); }

bool CGameStateMgr::Init()
{
    if (!CStreamLoadMgr::Exists())
        return false;
    // The stream loader made both folders at its start; the file layer resolves their case.
    const std::string writeDirectory = NHelper::ws2s(CStreamLoadMgr::GetInstance().GetWriteDirectory());
    for (const char* folder : {"SaveData", "Screenshots"}) {
        if (!Fs::Exists(writeDirectory, folder)) {
            // A link that leads out was reported when the folders were made; its files are refused.
            if (Fs::LastFailure() == Fs::Failure::outside)
                continue;
            ZAV_LOG_ERROR(L"the write directory holds no folder '{}'", NHelper::s2ws(folder));
            return false;
        }
    }
    // A write cut short by a kill leaves its temporary file beside the save, the key or the settings.
    for (const wchar_t* folder : {L"SaveData/", L"Config/"})
        if (Fs::IsFolder(writeDirectory, NHelper::ws2s(folder)) &&
            !CStreamLoadMgr::GetInstance().remove_files_in_folder(NFilepath(folder), CStreamLoadMgr::GetPath::write_dir,
                                                                  &Fs::IsAbandonedWriteTemp))
            ZAV_LOG_WARNING(L"leftover temporary files in '{}' could not all be removed", folder);
    return true;
}

void CGameStateMgr::Update()
{
    if (!CoreHelper::CoreVars().gameplaymode)
        clear_rollback_checkpoints();
    HandOverPictures(false);
}

bool CGameStateMgr::AwaitSlot(const std::wstring& slot, bool reader)
{
    HandOverPictures(true);
    const SaveWriter::Waited waited = _writes.AwaitSlot(slot);
    if (waited != SaveWriter::Waited::failed)
        return waited == SaveWriter::Waited::written;
    // The write's own error gave the reason; a reader learns what it reads instead. A save replaces
    // the slot whatever it holds.
    if (!reader)
        return false;
    ZAV_LOG_WARNING(L"the last save of slot '{}' could not be written; {}", slot,
                    SlotDocumentOnDisk(NFilepath(slot), true) ? L"the slot holds the save before it"
                                                              : L"the slot holds no save");
    return false;
}

bool CGameStateMgr::AwaitAllWrites()
{
    HandOverPictures(true);
    return _writes.AwaitAll();
}

std::wstring CGameStateMgr::SlotBaseName(std::wstring_view slot) { return L"SaveData/saveslot" + std::wstring(slot); }

NFilepath CGameStateMgr::SlotPath(int32_t slot) { return NFilepath(SlotBaseName(std::to_wstring(slot))); }

bool CGameStateMgr::RemoveSlotPicture(const NFilepath& slot)
{
    if (!CStreamLoadMgr::Exists())
        return true;
    const NFilepath picture(slot.GetFilepathFromTop() + L".png");
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    if (!loader.get_stream_overwriteIfExists(picture, StreamLifetime::dont_cache, CStreamLoadMgr::GetPath::write_dir,
                                             false))
        return true;
    return loader.remove(picture, CStreamLoadMgr::GetPath::write_dir);
}

bool CGameStateMgr::IsEngineSaveFileName(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const std::string_view folded(lower);

    // A slot: "saveslot" and its number, its document plain or scrambled, or its picture.
    constexpr std::string_view slot = "saveslot";
    if (folded.starts_with(slot)) {
        const size_t dot = folded.find('.', slot.size());
        return dot != std::string_view::npos && AllDigits(folded.substr(slot.size(), dot - slot.size())) &&
               OneOf(folded.substr(dot), {".xml", ".mcdat", ".png"});
    }
    // The global data, plain or scrambled, also under the headless host's name, and the copies of an
    // unreadable one: ".bad", then ".bad.1", ".bad.2", ...
    const size_t bad = folded.find(".bad");
    if (!OneOf(folded.substr(0, bad), {"global0.xml", "global0.mcdat", "test_global0.xml", "test_global0.mcdat"}))
        return false;
    const std::string_view copy = bad == std::string_view::npos ? std::string_view() : folded.substr(bad);
    return copy.empty() || copy == ".bad" || (copy.starts_with(".bad.") && AllDigits(copy.substr(5)));
}

bool CGameStateMgr::delete_save_files()
{
    if (!CStreamLoadMgr::Exists())
        return false;
    AwaitAllWrites();
    return CStreamLoadMgr::GetInstance().remove_files_in_folder(NFilepath(L"SaveData/"),
                                                                CStreamLoadMgr::GetPath::write_dir,
                                                                &CGameStateMgr::IsEngineSaveFileName);
}

bool CGameStateMgr::AwaitSlotWrites(const std::wstring& suffix)
{
    if (!Exists())
        return true;
    return GetInstance().AwaitSlot(NFilepath(SlotBaseName(suffix)).GetFilepathFromTop());
}

bool CGameStateMgr::does_save_file_exist(const std::wstring& suffix)
{
    // A save of the slot still being written is the slot already.
    AwaitSlotWrites(suffix);
    return SlotDocumentOnDisk(NFilepath(SlotBaseName(suffix)));
}

bool CGameStateMgr::SlotDocumentOnDisk(const NFilepath& slot, bool fileOnly)
{
    if (!CStreamLoadMgr::Exists())
        return false;
    const NFilepath onDisk = NHelperXML::GetSaveFilepath(NFilepath(slot.GetFilepathFromTop() + L".xml"));
    // Asked of the disk, not of the stream cache, which could hold a slot deleted since. An empty
    // file or a folder in the slot's place is a slot too: a damaged one, which its load reports.
    const std::string writeDirectory = NHelper::ws2s(CStreamLoadMgr::GetInstance().GetWriteDirectory());
    const std::string relative = NHelper::ws2s(onDisk.relative_path_from_zav_top());
    return Fs::Exists(writeDirectory, relative) && !(fileOnly && Fs::IsFolder(writeDirectory, relative));
}

std::wstring CGameStateMgr::FileFailure()
{
    if (Fs::LastFailure() == Fs::Failure::outside)
        return L"a link there leads outside the write folder";
    const int error = Fs::LastError();
    if (error == 0)
        return L"the file could not be written";
    return NHelper::s2ws(std::error_code(error, std::generic_category()).message());
}

std::wstring CGameStateMgr::PictureMark(std::string_view png)
{
    return NHelper::s2ws(CoreUtility::Fnv1a64Hex(png));
}

bool CGameStateMgr::SlotPictureBelongs(const std::wstring& suffix)
{
    if (!CStreamLoadMgr::Exists())
        return false;
    AwaitSlotWrites(suffix);
    const std::wstring slot = NFilepath(SlotBaseName(suffix)).GetFilepathFromTop();
    const std::string writeDirectory = NHelper::ws2s(CStreamLoadMgr::GetInstance().GetWriteDirectory());
    const std::optional<std::string> png =
        Fs::ReadFile(writeDirectory, NHelper::ws2s(NFilepath(slot + L".png").relative_path_from_zav_top()),
                     ReadBound::kPictureBytes);
    pugi::xml_document doc;
    // A document that cannot be read has said so; no picture belongs to it.
    if (!NHelperXML::LoadFile_FromWriteDirectory(doc, NFilepath(slot + L".xml")))
        return false;
    const std::wstring mark = NHelperXML::attributeText(NHelperXML::childNamed(doc, L"Info"), kPictureAttribute);
    // Saved before documents named their pictures: the picture there is taken as theirs.
    if (mark.empty())
        return png.has_value();
    if (!png) {
        if (mark != kNoPicture)
            ZAV_LOG_WARNING(L"the picture of slot '{}' is missing; the slot is shown without it", slot);
        return false;
    }
    if (mark == PictureMark(*png))
        return true;
    // Cut between the files of one save: the picture is another save's.
    ZAV_LOG_WARNING(L"the picture of slot '{}' is not of the save the slot holds; the slot is shown without it", slot);
    return false;
}

pugi::xml_document& CGameStateMgr::getGlobalData()
{
    if (!_global_doc) {
        _global_doc = std::make_shared<pugi::xml_document>();
        LoadGlobalDataFromDisk();
    }
    _global_dirty = true;
    return *_global_doc;
}

void CGameStateMgr::LoadGlobalDataFromDisk()
{
    if (!CStreamLoadMgr::Exists())
        return;
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    const std::string writeDirectory = NHelper::ws2s(loader.GetWriteDirectory());
    const NFilepath path = NHelperXML::GetGlobalSaveFilepath();
    const NFilepath onDisk = NHelperXML::GetSaveFilepath(path);
    const std::optional<std::string> stored =
        Fs::ReadFile(writeDirectory, NHelper::ws2s(onDisk.relative_path_from_zav_top()), ReadBound::kXmlBytes);
    if (!stored)
        return;
    // Without the key the file cannot be checked; it stays as it is and loads once the key is mended.
    if (const std::optional<std::wstring> why = SaveKey::Unavailable()) {
        ZAV_LOG_ERROR(L"global data cannot be loaded: {}", *why);
        return;
    }
    std::string text = *stored;
    if (NHelperXML::IsScrambledSavePath(path))
        ScrambleBuffer(text, -1, GetScrambleKey());
    // Empty, or without the line that tells a whole file from a cut or planted one.
    const bool unsigned_ = !NHelperXML::HasCheckLine(text);
    if (!unsigned_ && NHelperXML::LoadFile_FromWriteDirectory(*_global_doc, path))
        return;
    _global_doc->reset();
    // An unreadable file is kept beside the new one: the next save would otherwise replace the
    // player's read history and global variables for good. A copy kept on an earlier run is never
    // overwritten: the next free name takes this one.
    NFilepath kept(onDisk.GetFilepathFromTop() + L".bad");
    for (int n = 1; Fs::Exists(writeDirectory, NHelper::ws2s(kept.relative_path_from_zav_top())); ++n)
        kept = NFilepath(fmt::format(L"{}.bad.{}", onDisk.GetFilepathFromTop(), n));
    const bool copied = loader.write_string(kept, CStreamLoadMgr::GetPath::write_dir, *stored, CStreamLoadMgr::kPrivateFile);
    if (unsigned_)
        ZAV_LOG_WARNING(L"global data {}{} '{}'; started anew", stored->empty() ? L"is empty" : L"has no signed line",
                        copied ? L"; kept as" : L", and no copy could be kept as", kept.GetFilepathFromTop());
    else if (copied)
        ZAV_LOG_ERROR(L"global data unreadable; kept as '{}' and started anew", kept.GetFilepathFromTop());
    else
        ZAV_LOG_ERROR(L"global data unreadable, and no copy could be kept as '{}'; started anew",
                      kept.GetFilepathFromTop());
}

}  // namespace zav
