// Saving: the save document built from every manager's element on the core thread, its files then
// written in order on the save writer's worker; or the document kept in memory as a rollback checkpoint.
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/80.Obj/System/Cursor/NCursor.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ObjMgr/SceneEdits.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/88.Managers/TweenMgr/TweenMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/PixelRead.h"
#include "Platform/Image/Codec.h"

namespace zav {

namespace {

std::function<bool()>& SaveWriteGate()
{
    static std::function<bool()> gate;
    return gate;
}

// The slot date's pattern: the script variable vn_save_time_format when a game sets one.
std::wstring SaveTimeFormat()
{
    const auto& vars = CoreHelper::SysVars().user_vars.getCurVal().el;
    const auto found = vars.find(L"vn_save_time_format");
    if (found != vars.end())
        return NHelper::RemoveQuotes(found->second.GetString());
    return L"%Y/%m/%d %H:%M:%S";
}

// The current text box's text, line breaks kept or made blanks as save_text_method says.
void AppendInfo(pugi::xml_node info, bool withDate)
{
    if (withDate)
        NHelperXML::appendAttribute(info, L"date", std::wstring_view(NHelper::getTime(SaveTimeFormat())));
    SysVars& sys = CoreHelper::SysVars();
    const auto box = std::dynamic_pointer_cast<NTextbox>(sys.GetCurrentScreenspaceObj());
    if (!box)
        return;
    std::wstring text = box->GetState(NStateGetMethod::GET).getString();
    if (sys.save_text_method.getCurVal() == SaveTextMethod::remove_new_lines)
        for (wchar_t& c : text)
            if (c == L'\n')
                c = L' ';
    NHelperXML::appendAttribute(info, L"text", std::wstring_view(text));
}

bool SaveSystemObject(pugi::xml_node parent, std::wstring_view element, NObj& obj)
{
    return CObjMgr::GetInstance().SaveObjToDataDFS(obj, NHelperXML::appendChild(parent, element));
}

bool Refused(const std::wstring& reason)
{
    ZAV_LOG_ERROR(L"save failed: {}", reason);
    return false;
}

}  // namespace

// A save's picture from the core thread, which takes it from the GPU, to the slot's write on the
// worker, which waits for it. The core thread gives every picture it started, or nothing for one it
// could not take.
struct CGameStateMgr::PictureHandOver {
    void Give(std::optional<Image::Image2D> taken)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            pixels = std::move(taken);
            given = true;
        }
        arrived.notify_all();
    }
    std::optional<Image::Image2D> Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait(lock, [this] { return given; });
        return std::move(pixels);
    }

    std::mutex mutex;
    std::condition_variable arrived;
    bool given = false;
    std::optional<Image::Image2D> pixels;
};

void CGameStateMgr::HandOverPictures(bool wait)
{
    while (!_pictures.empty()) {
        PictureOnItsWay& next = _pictures.front();
        // Without the context the pixels went with it: the write learns there are none.
        const bool context = Gfx::Context::hasCurrent();
        // The reads end in the order they were started.
        if (context && !wait && !next.read->ready())
            return;
        next.hand_over->Give(context ? next.read->take() : std::nullopt);
        _pictures.pop_front();
    }
}

void CGameStateMgr::SetSaveWriteGateForTests(std::function<bool()> gate) { SaveWriteGate() = std::move(gate); }

std::optional<CGameStateMgr::SavePicture> CGameStateMgr::StartSaveScreenshot(int32_t width, int32_t height)
{
    CoreVariables& core = CoreHelper::CoreVars();
    if (core.engineState != EngineState::normal || !CRenderMgr::Exists())
        return std::nullopt;
    // What a drawn frame settles first: the objects' last pass and the camera's matrices.
    ++core.core_render_frame_id;
    CCameraMgr* camera = CCameraMgr::Exists() ? &CCameraMgr::GetInstance() : nullptr;
    if (camera)
        camera->_recompute_pending = true;
    {
        const SceneEdits::FrameWork settling;
        if (CObjMgr::Exists())
            CObjMgr::GetInstance().Update_Last();
    }
    if (camera)
        camera->RecomputeMatrices();
    core.engineState = EngineState::save_screenshot;
    std::optional<SavePicture> picture;
    if (!CoreHelper::SysVars_Exists() || CoreHelper::SysVars().allow_render.getCurVal()) {
        if (std::unique_ptr<Gfx::PixelRead> read = CRenderMgr::GetInstance().RenderPicture(CoreMath::Vector2i(width, height)))
            picture = SavePicture{std::nullopt, std::move(read)};
    } else if (const std::shared_ptr<Texture> held = CRenderMgr::GetInstance().GetScreenshot();
               held && held->getSize().x() > 0 && held->getSize().y() > 0 &&
               held->resize(CoreMath::Vector2i(width, height)) && held->GetImageData()) {
        // While drawing is held the player sees the last frame drawn: that is the picture. It is
        // read at once, as nothing shows that frame but the window and the main target, and the
        // next frame drawn replaces both.
        picture = SavePicture{std::move(held->GetImageData()), nullptr};
    }
    core.engineState = EngineState::normal;
    return picture;
}

std::optional<Image::Image2D> CGameStateMgr::TakeSaveScreenshot(int32_t width, int32_t height)
{
    std::optional<SavePicture> picture = StartSaveScreenshot(width, height);
    if (!picture)
        return std::nullopt;
    return picture->read ? picture->read->take() : std::move(picture->pixels);
}

std::shared_ptr<pugi::xml_document> CGameStateMgr::BuildSaveDocument(const SaveOptions& options)
{
    auto doc = std::make_shared<pugi::xml_document>();
    AppendInfo(NHelperXML::appendChild(*doc, L"Info"), !options.in_memory);

    const std::pair<const wchar_t*, std::function<bool()>> managers[] = {
        {L"CParserMgr", [&] { return CParserMgr::Exists() && CParserMgr::GetInstance().SaveToData(*doc); }},
        {L"TextTables", [&] { return CCSVMgr::Exists() && CCSVMgr::GetInstance().SaveToData(*doc); }},
        {L"Entities", [&] { return CObjMgr::Exists() && CObjMgr::GetInstance().SaveToData(*doc); }},
        {L"CTweenMgr",
         [&] {
             pugi::xml_node node = *doc;
             return CTweenMgr::Exists() && CTweenMgr::GetInstance().SaveToData(node);
         }},
        {L"CColliderMgr", [&] { return CColliderMgr::Exists() && CColliderMgr::GetInstance().SaveToData(*doc); }},
        {L"CPathfinderMgr", [&] { return CPathfinderMgr::Exists() && CPathfinderMgr::GetInstance().SaveToData(*doc); }},
        {L"CInputMgr",
         [&] {
             pugi::xml_node node = *doc;
             return CInputMgr::Exists() && CInputMgr::GetInstance().SaveToData(node);
         }},
    };
    for (const auto& [element, save] : managers)
        if (!save()) {
            Refused(fmt::format(L"\"{}\" could not be written", element));
            return nullptr;
        }

    const Entities& entities = CoreHelper::Entities();
    pugi::xml_node sysEntities = NHelperXML::appendChild(*doc, L"SysEntities");
    if (entities.pBacklog && !SaveSystemObject(sysEntities, L"Backlog", *entities.pBacklog)) {
        Refused(L"the backlog could not be written");
        return nullptr;
    }
    if (!entities.pCamera || !SaveSystemObject(sysEntities, L"Camera", *entities.pCamera)) {
        Refused(L"the camera could not be written");
        return nullptr;
    }
    if (!entities.pMouseCursor || !SaveSystemObject(sysEntities, L"MouseCursor", *entities.pMouseCursor)) {
        Refused(L"the mouse cursor could not be written");
        return nullptr;
    }

    CoreVariables& core = CoreHelper::CoreVars();
    core.engineState = options.save_temp_globals ? EngineState::saving : EngineState::normal;
    pugi::xml_node root = *doc;
    const bool varsSaved = CoreHelper::SysVars().SaveToData(root);
    core.engineState = EngineState::normal;
    if (!varsSaved) {
        Refused(L"the system variables could not be written");
        return nullptr;
    }
    return doc;
}

bool CGameStateMgr::saveSaveData(const NFilepath& path, const SaveOptions& options)
{
    const auto start = std::chrono::steady_clock::now();
    if (!options.save_temp_globals && CoreHelper::CoreVars().engineState != EngineState::normal)
        return Refused(fmt::format(L"the engine is busy (a load is pending). slot: '{}'", path.GetFilepathFromTop()));
    // One save of a slot at a time: the next one replaces what the last one wrote.
    if (!options.in_memory)
        AwaitSlot(path.GetFilepathFromTop(), false);

    // Drawn before anything is written: a save that fails here leaves no file.
    std::optional<SavePicture> picture;
    if (!options.in_memory && options.screenshot) {
        picture = StartSaveScreenshot(options.width, options.height);
        if (!picture) {
            ZAV_LOG_ERROR(L"ERROR. failed to save screenshot. slot: {}", path.GetFilepathFromTop());
            return false;
        }
    }

    const std::wstring filename = path.GetFilepathFromTop() + L".xml";
    ZAV_LOG("\nSAVE STARTED");
    const std::shared_ptr<pugi::xml_document> doc = BuildSaveDocument(options);
    if (!doc)
        return false;

    if (options.in_memory) {
        _rollback_deque.push_front(RollbackInfo{{}, doc});
        ZAV_LOG("SAVE COMPLETE \n");
        NHelper::CalcTimePassed(start, fmt::format(L"save: overall. {}", filename));
    } else {
        if (SaveWriteGate() && !SaveWriteGate()())
            return Refused(fmt::format(L"the slot could not be written. slot: '{}'", filename));
        // The read lines go into the global data, which the save writes once the slot is written.
        const bool tracked = !(CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser()) ||
                             CParserMgr::GetInstance().MainParser()->SaveCurReadlineTracker();
        std::optional<GlobalDataWrite> global = tracked ? PrepareGlobalDataWrite() : std::nullopt;
        QueueSlotWrite(path, doc, std::move(picture), tracked, std::move(global), start);
    }
    if (CTimeMgr::Exists())
        CTimeMgr::GetInstance().ResetClocks();
    CoreHelper::CoreVars().engineState = options.prev_engine_state;
    return true;
}

void CGameStateMgr::QueueSlotWrite(const NFilepath& path, std::shared_ptr<pugi::xml_document> doc,
                                   std::optional<SavePicture> picture, bool tracked,
                                   std::optional<GlobalDataWrite> global, std::chrono::steady_clock::time_point start)
{
    const NFilepath document(path.GetFilepathFromTop() + L".xml");
    // Asked here: it settles the developer mode, which the worker only reads.
    const NFilepath stored = NHelperXML::StoredName(document);
    const NFilepath picturePath(path.GetFilepathFromTop() + L".png");
    // Shared, so the job stays copyable as the queue wants it.
    std::shared_ptr<PictureHandOver> pixels = picture ? std::make_shared<PictureHandOver>() : nullptr;
    if (picture && picture->read)
        _pictures.push_back({std::move(picture->read), pixels});
    else if (picture)
        pixels->Give(std::move(picture->pixels));
    auto globalData = std::make_shared<std::optional<GlobalDataWrite>>(std::move(global));
    auto write = [path, document, stored, picturePath, doc = std::move(doc), pixels = std::move(pixels), tracked,
                  globalData = std::move(globalData), start] {
        const std::wstring slot = path.GetFilepathFromTop();
        // The one error of a save whose files could not all be put in place.
        const auto failed = [&](const std::wstring& reason) {
            ZAV_LOG_ERROR(L"save failed: slot '{}' could not be written ({}); {}", slot, reason,
                          SlotDocumentOnDisk(path, true) ? L"the slot holds the save before it"
                                                         : L"the slot holds no save");
            return false;
        };
        if (!CStreamLoadMgr::Exists())
            return failed(L"no write folder is open");
        std::optional<std::vector<std::uint8_t>> png;
        if (pixels) {
            const std::optional<Image::Image2D> taken = pixels->Wait();
            if (!taken)
                return failed(L"its picture could not be read back");
            png = Image::encodePng(taken->view());
            if (!png)
                return failed(L"its picture could not be encoded as PNG");
        }
        const std::string_view pngBytes =
            png ? std::string_view(reinterpret_cast<const char*>(png->data()), png->size()) : std::string_view();
        // The document names its picture, so a picture left by another save is never shown beside it.
        NHelperXML::setAttribute(NHelperXML::childNamed(*doc, L"Info"), kPictureAttribute,
                                 png ? PictureMark(pngBytes) : std::wstring(kNoPicture));
        std::string bytes = NHelperXML::SerialiseDocument(*doc);
        // A refused signature has given its one line, naming the slot.
        if (!NHelperXML::PrepareStoredBytes(bytes, document))
            return false;
        // The picture first: until the document is renamed into place, the slot is the one before.
        std::vector<std::pair<NFilepath, std::string_view>> files;
        if (png)
            files.emplace_back(picturePath, pngBytes);
        files.emplace_back(stored, bytes);
        const std::optional<size_t> notWritten =
            CStreamLoadMgr::GetInstance().write_strings_together(files, CStreamLoadMgr::GetPath::write_dir,
                                                                 CStreamLoadMgr::kPrivateFile);
        if (notWritten)
            return failed(fmt::format(L"its {}: {}", files[*notWritten].first == picturePath ? L"picture" : L"document",
                                      FileFailure()));
        // An older picture would show another save's scene beside this one.
        if (!png)
            RemoveSlotPicture(path);
        // From here on the slot holds this save, whatever follows.
        if (!tracked) {
            ZAV_LOG_ERROR(L"save failed: slot '{}' is written, but the read lines could not be recorded; the global "
                          L"data is not written",
                          slot);
            return true;
        }
        std::wstring why;
        if (*globalData && !WriteGlobalData(**globalData, why)) {
            if (!why.empty())
                ZAV_LOG_ERROR(L"save failed: slot '{}' is written, but the global data could not be ({})", slot, why);
            return true;
        }
        ZAV_LOG("SAVE COMPLETE \n");
        NHelper::CalcTimePassed(start, fmt::format(L"save: overall. {}", document.GetFilepathFromTop()));
        return true;
    };
    _writes.Queue(path.GetFilepathFromTop(), std::move(write));
}

}  // namespace zav
