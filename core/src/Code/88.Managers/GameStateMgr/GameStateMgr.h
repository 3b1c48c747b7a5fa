// Save games: numbered slots written to "SaveData/" and loaded back, the in-memory rollback
// checkpoints, the global-data document ("SaveData/global0.xml": the read-line tracker and the GLOBAL
// variables) and the SYSTEM variables kept in the settings file's "GameSettings". Core thread only.
//
// Saved state travels in one document of ten top-level elements. Scene objects and components
// become saveable by registering their readers (CObjTypeRegistry::RegisterEngineReaders, the
// component reader registry); the save and the load never name them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/GameStateMgr/SaveWriter.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/90.Utility/Singleton.h"
#include "Platform/Image/Image2D.h"

namespace zav::Gfx {
class PixelRead;
}  // namespace zav::Gfx

namespace zav {

// One rollback checkpoint: the script position it names and the whole state saved in memory.
struct RollbackInfo {
    std::wstring name;
    std::shared_ptr<pugi::xml_document> doc;
};

class CGameStateMgr : public CoreUtility::Singleton<CGameStateMgr> {
public:
    struct SaveOptions {
        SaveOptions();
        bool screenshot = true;
        int32_t width = 0;
        int32_t height = 0;
        // A rollback checkpoint instead of a slot file.
        bool in_memory = false;
        // Saves outside the normal engine state and writes the TEMP_GLOBAL variables too.
        bool save_temp_globals = false;
        EngineState prev_engine_state;
    };
    struct LoadOptions {
        LoadOptions();
        // At once, without the state check, the post-load commands or the load event.
        bool immediate = false;
        // A rollback checkpoint: the other checkpoints and the input manager stay.
        bool in_memory = false;
        EngineState prev_engine_state;
    };
    // The largest screenshot side a save accepts.
    static constexpr int32_t kMaxScreenshotSide = 4096;
    // The ten top-level elements of a save document, in the order they are written.
    static const std::wstring_view kSaveElements[10];

    // A save's picture: its pixels, or their read back from the GPU while it is under way.
    struct SavePicture {
        std::optional<Image::Image2D> pixels;
        std::unique_ptr<Gfx::PixelRead> read;
    };

    CGameStateMgr();
    // Pictures still being read back are taken first, so their slots' writes can end.
    ~CGameStateMgr();
    CGameStateMgr(const CGameStateMgr&) = delete;
    CGameStateMgr& operator=(const CGameStateMgr&) = delete;

    // Checks that the stream loader made "SaveData/" and "Screenshots/" in the write directory, and
    // removes the temporary files that writes cut short by a kill left in "SaveData/".
    bool Init();
    // Once per update step: outside gameplay mode no checkpoint outlives the step; the saves'
    // pictures the GPU has read back since are handed to their writes.
    void Update();

    // "SaveData/saveslot" and the slot as written ("3" and "03" are different slots), without an
    // extension: every slot file's name starts so.
    static std::wstring SlotBaseName(std::wstring_view slot);
    static NFilepath SlotPath(int32_t slot);
    // Removes the slot's picture when there is one; false when one is there and stays.
    static bool RemoveSlotPicture(const NFilepath& slot);

    // ---- Saving (GameStateMgr_save). A slot is written whole or not at all: the screenshot is
    // drawn and the document built on the core thread; the screenshot's pixels are taken on a later
    // update step, once the GPU has read them back, and handed to the slot's write. The PNG, the
    // document and then the global data are written on the save writer's worker, in order, while
    // the game goes on; "SAVE COMPLETE", or the one error of a failed write, comes from there, at
    // the write's end. Until its files are in place the slot is being written, and whatever reads
    // or replaces them waits (AwaitSlotWrites), taking the pictures still being read back first.
    // The document names its picture (kPictureAttribute). A slot saved without a screenshot loses
    // its older PNG. With in_memory the document becomes a new front checkpoint. False, with one
    // error, when nothing was saved or queued.
    bool saveSaveData(const NFilepath& path, const SaveOptions& options);
    // The scene drawn at the picture's size without the objects left out of save screenshots, its
    // read back started (bottom row first); while drawing is held, the last frame drawn, scaled.
    // Nothing when it cannot be had. The window keeps its frame.
    static std::optional<SavePicture> StartSaveScreenshot(int32_t width, int32_t height);
    // StartSaveScreenshot's pixels, waited for.
    static std::optional<Image::Image2D> TakeSaveScreenshot(int32_t width, int32_t height);
    // The whole state as a save document; null after a logged failure. With a slot date when asked.
    std::shared_ptr<pugi::xml_document> BuildSaveDocument(const SaveOptions& options);
    // Tests: runs on every built slot document before it is written; false fails the save there.
    static void SetSaveWriteGateForTests(std::function<bool()> gate);

    // ---- Loading (GameStateMgr_load). The slot load is queued as a persistent event function
    // (application type 3 loads at once). A document is checked whole before anything is torn down;
    // a failure after the teardown puts back the state the load replaced.
    bool loadSaveData(const NFilepath& path, const LoadOptions& options);
    bool load_save_file(const NFilepath& path, const LoadOptions& options);
    // Checks the document, then replaces the running state by it. False, the state unchanged.
    bool execute_load(const pugi::xml_document& doc, const LoadOptions& options);
    // Why the document cannot be loaded; empty when it can. Nothing is changed.
    static std::wstring CheckSaveDocument(const pugi::xml_document& doc);

    // ---- Rollback (GameStateMgr_rollback).
    NFilepath rollback_checkpoint_name() const;
    // In gameplay mode: the whole state as a new front checkpoint named after the current position.
    // With markNextBacklogLine the backlog's next line gets the checkpoint as its jump point, a mark
    // the checkpoint itself holds; without, the backlog is saved as it stands.
    bool add_rollback_checkpoint(bool markNextBacklogLine = true);
    void limit_rollback_checkpoints();
    // Back to the newest checkpoint that is not the current position; true with nothing to do.
    bool rollback();
    // Back to the newest checkpoint of that name, dropping the newer ones. One error and false,
    // nothing changed, when no checkpoint has it.
    bool rollback_to_point(const std::wstring& checkpoint);
    void clear_rollback_checkpoints() { _rollback_deque.clear(); }
    const std::deque<RollbackInfo>& RollbackCheckpoints() const { return _rollback_deque; }

    // The global-data document, read from its file on first use; every call marks it as changed.
    pugi::xml_document& getGlobalData();
    // Set by every getGlobalData.
    bool IsGlobalDataDirty() const { return _global_dirty; }
    // Writes the SYSTEM variables when forced or asked for, then records the GLOBAL variables and
    // writes the global-data document when it is held and changed, or held and forced. True when
    // there was nothing to write or the write succeeded.
    bool saveGlobalData(bool force);

    // Rebuilds the document's "GlobalVars" from the GLOBAL user variables, in memory only. A variable
    // that cannot be written is named in an error and left out: false then, the others recorded.
    bool record_global_variables();
    // In gameplay mode, when forced or asked for by SetSaveSystemVars: the windowed size and the
    // SYSTEM user variables into the settings file's "GameSettings". False when nothing was written
    // or a variable could not be (it is named and left out, the others written).
    bool saveSystemVars_to_disk(bool force);
    // From now on every saveGlobalData also writes the SYSTEM variables.
    void SetSaveSystemVars() { _save_system_vars = true; }
    bool IsSavingSystemVars() const { return _save_system_vars; }
    // Removes the global-data file (when the document is held) and drops the document. False when
    // the removal failed; the document is dropped all the same.
    bool delete_global_data();
    // Removes the files the engine writes in "SaveData/": slot documents and their pictures, the
    // global data and the kept copies of unreadable ones. Anything else there, links and sub-folders
    // stay. False when a removal failed or the folder could not be listed.
    bool delete_save_files();
    // A file name the engine writes in "SaveData/" (A to Z taken as a to z).
    static bool IsEngineSaveFileName(std::string_view name);
    // Whether the slot's document is in the write directory, under the name it is stored with
    // (scrambled outside developer mode). The suffix is the slot number as written: "3" and "03"
    // are different slots.
    static bool does_save_file_exist(const std::wstring& suffix);
    // Something is in the place of the slot's document in the write directory (slot: its path
    // without an extension); with fileOnly, a file (what a save leaves), not a folder.
    static bool SlotDocumentOnDisk(const NFilepath& slot, bool fileOnly = false);
    // Whether the slot's picture is the one its document was saved with, so it may be shown beside
    // it. A picture missing or of another save (a write cut between the two files) is left out
    // with one warning; a document saved before pictures were named takes the picture there.
    static bool SlotPictureBelongs(const std::wstring& suffix);
    // The "Info" attribute that names a slot's picture: PictureMark of its PNG's bytes, or
    // kNoPicture for a save without one.
    static constexpr std::wstring_view kPictureAttribute = L"picture";
    static constexpr std::wstring_view kNoPicture = L"none";
    static std::wstring PictureMark(std::string_view png);
    // Until the queued writes of the slot (its number as written) have ended, bounded; false after
    // one error line when they failed or took too long. True at once without a manager.
    static bool AwaitSlotWrites(const std::wstring& suffix);
    // Until every queued write has ended, bounded, as AwaitSlotWrites waits; saveGlobalData waits
    // so first, and so the engine close does.
    bool AwaitAllWrites();
    // The worker the slots and the global data are written on.
    SaveWriter& GetSaveWriter() { return _writes; }

private:
    // The scripts that changed since the save and the line each reads on at.
    using ChangedScripts = std::vector<std::pair<std::wstring, int32_t>>;
    // CheckSaveDocument, telling also which scripts changed.
    static std::wstring CheckSaveDocument(const pugi::xml_document& doc, ChangedScripts& changed);
    // Loads the checkpoint; its callers have refused it while a load is pending.
    bool rollback_actual(const RollbackInfo& info);
    // The load after the document's check: tears down and rebuilds. False after a reader failed.
    // restoring: putting back the state a failed load replaced (no checkpoint, no clear).
    bool execute_load_unchecked(const pugi::xml_document& doc, const LoadOptions& options, bool restoring);
    // Takes the engine back to the state held in the document, with no event and no post-load lines.
    void restore_after_failed_load(const pugi::xml_document& doc);

    // The file in the write directory, when there is one; else an empty document.
    void LoadGlobalDataFromDisk();
    // The global data as saveGlobalData(false) would write it, made on the core thread: the SYSTEM
    // variables written, the GLOBAL ones recorded and the document copied out as text. Nothing when
    // there is nothing to write.
    struct GlobalDataWrite {
        NFilepath path;
        NFilepath stored;
        std::string bytes;
    };
    std::optional<GlobalDataWrite> PrepareGlobalDataWrite();
    // Why the last file call of this thread failed, in words ("No space left on device").
    static std::wstring FileFailure();
    // Signs and writes it, on any thread. False with why, or with why empty after its own error.
    static bool WriteGlobalData(GlobalDataWrite& write, std::wstring& why);
    // The slot's picture (when there is one) and document, written together on the worker, then the
    // global data; the save is complete, or has failed with one error, when the job ends. tracked:
    // the read lines were recorded into the global data (false fails the save once the slot is
    // written, and leaves the global data unwritten).
    void QueueSlotWrite(const NFilepath& path, std::shared_ptr<pugi::xml_document> doc,
                        std::optional<SavePicture> picture, bool tracked, std::optional<GlobalDataWrite> global,
                        std::chrono::steady_clock::time_point start);
    // The pictures read back so far, or, waiting for them, all, handed to their writes in order.
    void HandOverPictures(bool wait);
    // The slot's queued writes, as SaveWriter::AwaitSlot waits for them, the pictures taken first.
    // A reader of the slot is told, in one warning, when its last save failed and what it holds.
    bool AwaitSlot(const std::wstring& slot, bool reader = true);

    std::deque<RollbackInfo> _rollback_deque;
    // The slot being loaded and why the last load failed, for the load's one error line.
    std::wstring _loading_slot;
    std::wstring _load_failure;
    std::shared_ptr<pugi::xml_document> _global_doc;
    bool _global_dirty = false;
    bool _save_system_vars = false;
    // Takes a save's picture from the core thread to the slot's write on the worker.
    struct PictureHandOver;
    // Reads of saves' pictures under way, oldest first, each with the hand-over its write waits for.
    struct PictureOnItsWay {
        std::unique_ptr<Gfx::PixelRead> read;
        std::shared_ptr<PictureHandOver> hand_over;
    };
    std::deque<PictureOnItsWay> _pictures;
    // Last: its worker ends, with every write queued, before the rest of the manager goes.
    SaveWriter _writes;
};

}  // namespace zav
