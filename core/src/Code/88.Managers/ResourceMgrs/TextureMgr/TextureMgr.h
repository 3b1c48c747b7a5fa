// The texture cache: one shared texture per image path. Script commands start an image's fetch on
// the loader worker, which decodes and caches it; the core thread makes the GL textures of newly
// cached images in each update step, as far as the frame's time allows. Scripts' own textures (one
// colour rectangles, overlays of images) are made again from their definitions when asked for.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "Code/88.Managers/ResourceMgrs/ResourceMgrAbstract.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

// The tokens that define a custom texture, as the defining command passed them: the rectangle form
// starts with the command word of "textureCreateRect", every other list is an overlay.
using CustomTextureDefinition = std::vector<std::wstring>;

class CTextureMgr : public CResourceMgrAbstract<CTextureMgr, Texture>, public CoreUtility::Singleton<CTextureMgr> {
public:
    CTextureMgr();
    // Lists the pool, then frees it.
    ~CTextureMgr() override;

    // The cached texture, a custom texture made from its definition, or the decoded file; null when
    // none can be had. Any thread (custom textures are made only on the core thread).
    std::shared_ptr<Texture> GetResource(const NFilepath& filepath, StreamLifetime lifetime) override;
    // fromFetch: run by a fetch callback, which never makes custom textures.
    std::shared_ptr<Texture> GetResource(const NFilepath& filepath, StreamLifetime lifetime, bool fromFetch);
    uint64_t GetMemoryUsage() override;
    // png, jpg, bmp, webp.
    const std::set<std::wstring>& GetSupportedExtensions() override;

    // For a script command showing an image or animation: empty to go on, the wait result while a
    // frame is still fetched (one at a time, in order), an error result for a failed fetch, a file
    // that failed to decode or an empty name. `flag` has no effect on textures.
    std::optional<CommandResult> CommandTriggerCreateTexture_IfNeeded(const std::wstring& name,
                                                                      StreamLifetime lifetime, bool flag);
    // Core thread, first in every update step: GL textures for newly cached textures until frame
    // work is due; the rest are made in the next step or by their first draw.
    void UploadPendingTextures();
    // Loads an image or animation's textures into the cache.
    bool PreloadImage(const std::wstring& name);
    // A new texture decoded from the file (asset paths from the data directory, others from the
    // write directory); not pooled. Null, after one error naming the file, when it does not decode;
    // null without a word when the same bytes failed before.
    std::shared_ptr<Texture> CreateZavTexture(const NFilepath& filepath, StreamLifetime lifetime);

    // ---- Custom textures (TextureMgr_create.cpp); core thread ----
    // Makes and pools the texture of a definition; null on failure, for a name whose earlier texture
    // is still shown, and for a name already being made (a definition that reaches itself).
    std::shared_ptr<Texture> CreateCustomTexture(const NFilepath& name, const CustomTextureDefinition& definition,
                                                 StreamLifetime lifetime);
    std::shared_ptr<Texture> CreateZavCustomTexture_rect(const CustomTextureDefinition& definition);
    std::shared_ptr<Texture> CreateZavCustomTexture_overlay(const CustomTextureDefinition& definition);
    // ---- end of custom textures ----

    bool IsUploadPending() const { return _pendingUpload.load(); }

private:
    // For the pictures' bound, any thread: the textures only the pool holds (infinite ones kept) give
    // their shares back and leave the pool; the core thread's next upload pass destroys them, as GL
    // textures are released there. Nothing when the mutex is taken.
    void ReclaimCachedPictures();

    // Reclaimed textures waiting for the core thread; under the mutex.
    std::vector<std::shared_ptr<Texture>> _reclaimed;
    // Set when GetResource caches a texture, cleared by a whole upload pass; both under the mutex.
    std::atomic<bool> _pendingUpload{false};
    // Custom texture names being made; under the mutex.
    std::unordered_set<std::wstring> _making;
};

}  // namespace zav
