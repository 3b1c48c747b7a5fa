/*
 * Finds, makes and pools textures by path, and spreads the work between the loader's fetch
 * callbacks and the core thread. A script command starts a fetch whose callback calls GetResource,
 * which decodes the file and stores the texture in the pool; UploadPendingTextures later makes the
 * GL textures. The pool, the list of reclaimed textures and the pending flag are shared under one
 * mutex, which is not held while GetResource makes a texture. Textures that may own GL objects are
 * handed over so that they are destroyed on the core thread and outside the lock.
 */
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"

#include <thread>
#include <utility>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/PictureBudget.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Platform/Gfx/Context.h"

namespace zav {

namespace {

bool OnCoreThread() { return std::this_thread::get_id() == CoreHelper::CoreVars().core_thread_id.load(); }

// The command's fetch and the later lookup in CreateZavTexture both take their base from here, so
// they ask the loader for the same file.
CStreamLoadMgr::GetPath BaseFor(const NFilepath& filepath)
{
    return filepath.IsAssetPath() ? CStreamLoadMgr::GetPath::data_dir : CStreamLoadMgr::GetPath::write_dir;
}

}  // namespace

CTextureMgr::CTextureMgr() : CResourceMgrAbstract(ReleaseSlot::textures)
{
    // The callback captures this, so it must be unregistered before the manager goes; the
    // destructor does that first.
    PictureBudget::SetReclaimer(this, [this] { ReclaimCachedPictures(); });
}

CTextureMgr::~CTextureMgr()
{
    PictureBudget::RemoveReclaimer(this);
    _pool.printPool(_mutex);
    ZAV_LOG(L"[~CTextureMgr] DESTRUCTION COMPLETE");
}

std::shared_ptr<Texture> CTextureMgr::GetResource(const NFilepath& filepath, StreamLifetime lifetime)
{
    return GetResource(filepath, lifetime, false);
}

std::shared_ptr<Texture> CTextureMgr::GetResource(const NFilepath& filepath, StreamLifetime lifetime, bool fromFetch)
{
    if (filepath.IsUndefined())
        return nullptr;
    const std::wstring key = filepath.GetFilepathFromTop();
    CStreamLoadMgr* const loader = Loader();
    if (!loader)
        return nullptr;
    // A bypassed key skips the pool lookup, so the texture is made anew and then replaces the
    // pooled one below.
    if (!loader->IsStreamCacheBypassed(key)) {
        // The lock covers the lookup only. Two threads can therefore miss the same key and both
        // decode it; the store at the end settles which texture the pool keeps.
        std::lock_guard<std::mutex> lock(_mutex);
        const auto found = _pool.pool.find(key);
        // Outside play mode an image only the cache holds is read again, so edited files show.
        if (found != _pool.pool.end() && found->second.resource
            && (CoreHelper::CoreVars().gameplaymode.load() || found->second.resource.use_count() != 1))
            return found->second.resource;
    }

    std::shared_ptr<Texture> texture;
    bool custom = false;
    if (!fromFetch && OnCoreThread() && CoreHelper::SysVars_Exists()) {
        const SysVars::CustomTextures& definitions = CoreHelper::SysVars().customTextures.getCurVal();
        const auto definition = definitions.find(key);
        if (definition != definitions.end()) {
            // Set even if making the texture fails, so a custom name never falls back to an image
            // file of the same path.
            custom = true;
            // A copy: making the texture may change the table.
            const CustomTextureDefinition tokens = definition->second;
            texture = CreateCustomTexture(filepath, tokens, StreamLifetime::temporary);
        }
    }
    if (!custom)
        texture = CreateZavTexture(filepath, StreamLifetime::temporary);
    // A failed creation also leaves here, so it neither adds a pool entry nor replaces an existing
    // one.
    if (!texture || lifetime == StreamLifetime::dont_cache)
        return texture;

    // Declared above the lock because locals are destroyed in reverse order: the mutex is released
    // first, then the old texture is dropped.
    std::shared_ptr<Texture> replaced;
    std::lock_guard<std::mutex> lock(_mutex);
    auto& entry = _pool.pool[key];
    // GL textures are released on the core thread only: another thread keeps an uploaded one.
    if (entry.resource && entry.resource->hasGLTexture() && !OnCoreThread())
        return entry.resource;
    // The old texture goes after the lock: its destructor may release a GL texture.
    replaced = std::move(entry.resource);
    // The newest request also decides the lifetime of the entry, which ReclaimCachedPictures reads
    // to spare infinite ones.
    entry.resource = texture;
    entry.lifetime = lifetime;
    // Set while the mutex is held, so an upload pass cannot clear the flag between the storing of
    // this texture and the setting of the flag.
    _pendingUpload.store(true);
    return texture;
}

std::shared_ptr<Texture> CTextureMgr::CreateZavTexture(const NFilepath& filepath, StreamLifetime lifetime)
{
    auto texture = std::make_shared<Texture>();
    std::shared_ptr<NStream> stream;
    if (CStreamLoadMgr::Exists())
        stream = CStreamLoadMgr::GetInstance().get_stream_createIfNone(filepath, lifetime, BaseFor(filepath));
    if (!stream) {
        ZAV_LOG_ERROR(L"[CTextureMgr::getNewResource] loadFromStream FAILED. filepath:{}{}", filepath.GetFilepathFromTop(),
                      CStreamLoadMgr::Exists() ? CStreamLoadMgr::GetInstance().FailureNote(filepath, BaseFor(filepath))
                                               : std::wstring());
        return nullptr;
    }
    if (!DecodeOnce(filepath.GetFilepathFromTop(), stream, *texture, L""))
        return nullptr;
    return texture;
}

uint64_t CTextureMgr::GetMemoryUsage()
{
    // Counts pooled textures only: one that was reclaimed or made with dont_cache is not in this
    // sum, even while it still exists.
    std::lock_guard<std::mutex> lock(_mutex);
    uint64_t sum = 0;
    for (const auto& [key, entry] : _pool.pool)
        if (entry.resource)
            sum += entry.resource->getMemorySize();
    return sum;
}

const std::set<std::wstring>& CTextureMgr::GetSupportedExtensions() { return ResourceExtensions::Textures(); }

std::optional<CommandResult> CTextureMgr::CommandTriggerCreateTexture_IfNeeded(const std::wstring& name,
                                                                               StreamLifetime lifetime, bool flag)
{
    const std::wstring stripped = NHelper::RemoveQuotes(name);
    if (stripped.empty())
        return CommandResult::failure_error_handled;
    const NFilepath imagePath = EvalZavPath(L"Images/", stripped);
    const std::wstring key = imagePath.GetFilepathFromTop();

    std::vector<NFilepath> paths;
    const bool sysVars = CoreHelper::SysVars_Exists();
    if (sysVars) {
        const SysVars::AnimResCache& animations = CoreHelper::SysVars().animationRes.getCurVal();
        const auto animation = animations.el.find(stripped);
        if (animation != animations.el.end()) {
            // An animation with cache_type 2, or one without frames, leaves the list empty, and
            // the command goes on without fetching anything.
            if (animation->second.cache_type != 2)
                for (const std::wstring& frame : animation->second.texture_filepaths)
                    paths.push_back(EvalZavPath(L"Images/", frame));
            if (paths.empty())
                return std::nullopt;
        }
        // A custom texture is made from its definition in GetResource, so there is no file to
        // fetch. The table is keyed by the full image path, unlike the animations, which are found
        // by the bare name.
        if (CoreHelper::SysVars().customTextures.getCurVal().count(key))
            return std::nullopt;
    }
    std::optional<CommandResult> answer;
    // When there is no loader to use, the result to return has been put in answer.
    CStreamLoadMgr* const loaderOrNull = CommandLoader(key, answer);
    if (!loaderOrNull)
        return answer;
    CStreamLoadMgr& loader = *loaderOrNull;
    // Still empty here means that the name is no known animation, so it is treated as a single
    // image.
    if (paths.empty())
        paths.push_back(imagePath);

    // Each call walks the list from the start and stops at the first frame that is not there yet.
    // With three frames, the first call may answer that frame 1 is loading; a later call passes
    // frame 1 and starts frame 2. The command goes on only when a call gets through all of them.
    for (const NFilepath& path : paths) {
        // Asked before the fetch, so a file already known to fail is not requested again each time
        // the command is retried.
        if (CommandFailedBefore(path))
            return CommandResult::failure_error_handled;
        const std::wstring text = path.GetFilepathFromTop();
        // Reaches the manager through its singleton: the callback may run after this one is gone.
        std::function<void()> callback = [text, lifetime, flag] {
            (void)flag;
            // The returned texture is dropped on purpose: the call is made for its effect of
            // filling the pool. Passing true keeps it from making custom textures.
            if (CoreUtility::Singleton<CTextureMgr>::Exists())
                (void)CoreUtility::Singleton<CTextureMgr>::GetInstance().GetResource(NFilepath(text), lifetime, true);
        };
        switch (loader.TriggerFetchResource_IfNeeded(path, std::move(callback), lifetime, BaseFor(path))) {
        case CStreamLoadMgr::TriggerResult::pending:
            return CommandResult::async_resource_loading;
        case CStreamLoadMgr::TriggerResult::failed:
            return CommandResult::failure_error_handled;
        case CStreamLoadMgr::TriggerResult::ready:
        case CStreamLoadMgr::TriggerResult::not_needed:
            // Outside play mode the callback has run in place.
            if (CommandFailedBefore(path))
                return CommandResult::failure_error_handled;
            break;
        }
    }
    return std::nullopt;
}

void CTextureMgr::ReclaimCachedPictures()
{
    std::unique_lock<std::mutex> lock(_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    for (auto it = _pool.pool.begin(); it != _pool.pool.end();) {
        const std::shared_ptr<Texture>& texture = it->second.resource;
        // A use count of 1 is the pool's own reference; 2 or more means that someone outside still
        // holds the texture, and removing it would free nothing.
        if (!texture || texture.use_count() > 1 || it->second.lifetime == StreamLifetime::infinite) {
            ++it;
            continue;
        }
        // The share is returned at once, so the decode that needs room need not wait for the
        // texture's destruction.
        texture->givePictureShare();
        // Moved out before the erase, so that erasing the entry does not run the texture's
        // destructor on whichever thread asked for room.
        _reclaimed.push_back(std::move(it->second.resource));
        it = _pool.pool.erase(it);
    }
}

void CTextureMgr::UploadPendingTextures()
{
    if (!Gfx::Context::hasCurrent())
        return;
    // Destroyed after the lock is released, on this thread, which holds the GL context.
    std::vector<std::shared_ptr<Texture>> reclaimed;
    // Does not wait for a busy mutex: the pass is skipped, and the flag and the reclaimed list
    // keep their contents for the next update step.
    std::unique_lock<std::mutex> lock(_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Done before the pending check, so reclaimed textures are freed even in a step with nothing
    // to upload.
    reclaimed.swap(_reclaimed);
    if (!_pendingUpload.load())
        return;
    CTimeMgr* time = CTimeMgr::Exists() ? &CTimeMgr::GetInstance() : nullptr;
    for (auto& [key, entry] : _pool.pool) {
        // Leaving early keeps _pendingUpload set. The next step starts again at the beginning of
        // the pool, where textures that are already up to date need no new upload. Without a time
        // manager the pass has no limit.
        if (time && time->IsFrameWorkDue())
            return;
        if (entry.resource)
            entry.resource->getGLTexture();
    }
    // Reached only after the whole pool was visited; the mutex has been held throughout, so no
    // texture was added behind the loop.
    _pendingUpload.store(false);
}

bool CTextureMgr::PreloadImage(const std::wstring& name)
{
    // The controller is only a means to run the loading and is destroyed on return; what lasts is
    // the textures left in the cache.
    CSpriteAnimationCtrl animation;
    return animation.loadTextureFromFile(name);
}

}  // namespace zav
