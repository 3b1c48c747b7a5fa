// Base of the programs that draw an object's own image through an optional mask (nine-slice and
// flowing images): the flat vertex stage, the image `target_tex` on unit 0, the mask on unit 1.
#pragma once

#include <string>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ShaderMaskUniforms.h"

namespace zav {

class CMask;
class NObj;

class NShader_MaskedImageImpl : public NShader_SpriteImpl {
public:
    // The image, on unit 0.
    void bindTexture(Gfx::Texture2D& texture) override;
    void bindMaskTexture(Gfx::Texture2D& mask) override;
    // The mask of the component over the target drawn at frame size; false when nothing is to be
    // drawn (see ShaderMaskUniforms::SetForTarget).
    bool set_mask_variables(NObj& target, int frame_width, int frame_height, CMask& mask);

    const ShaderMaskUniforms& GetMaskUniforms() const { return _mask; }

protected:
    // Compiles and links the fragment head, the mask's functions and the main body; after a
    // failure, reported on the error channel (file and line name the caller), it draws nothing.
    NShader_MaskedImageImpl(std::wstring name, const char* fragment_head, const char* fragment_main, const char* file,
                            int line);

private:
    ShaderMaskUniforms _mask;
};

}  // namespace zav
