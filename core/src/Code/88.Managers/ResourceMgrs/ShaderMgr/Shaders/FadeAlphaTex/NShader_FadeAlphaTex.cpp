#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/FadeAlphaTex/NShader_FadeAlphaTex.h"

#include "Code/88.Managers/LogMgr/LogMgr.h"

namespace zav {

// This build has no alpha-mask fade program, so no effect can be made: the fade commands report
// the failure and push nothing.

std::shared_ptr<NShader> NShader_FadeAlphaTex::CreateFadein(const std::shared_ptr<NObj>&, const std::wstring&, float,
                                                            int32_t, bool)
{
    ZAV_LOG_ERROR(L"NShader_FadeAlphaTex CreateFadein failed");
    return nullptr;
}

std::shared_ptr<NShader> NShader_FadeAlphaTex::CreateFadeout(const std::shared_ptr<NObj>&, const std::wstring&, float,
                                                             int32_t, bool)
{
    ZAV_LOG_ERROR(L"NShader_FadeAlphaTex CreateFadeout failed");
    return nullptr;
}

}  // namespace zav
