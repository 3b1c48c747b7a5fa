// What text-box tests start from: an editor host whose game carries DejaVu Sans, and boxes of it at
// 32 px.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Support/FontGame.h"
#include "Support/ScriptHost.h"

namespace zav::Testing {

// prepare writes further game files before the start.
inline void StartTextboxFontHost(std::optional<ScriptHost>& host,
                                 const std::function<void(ScriptHost&)>& prepare = nullptr)
{
    host.emplace(ScriptHost::Options::ForEditor());
    host->WriteFile("Data/Fonts/DejaVuSans.ttf", FontGame::FontBytes());
    if (prepare)
        prepare(*host);
    ASSERT_TRUE(host->Start("SystemLog \"start\"\n"));
    // The headless host leaves fonts to the text commands; the engine game ends it.
    if (!CFontMgr::Exists())
        CFontMgr::Create();
}

// "tb" in DejaVu Sans 32 px; configure may change its settings before the first text.
inline std::shared_ptr<NTextbox> MakeDejaVuBox(ScriptHost& host, NType type, int32_t width, int32_t height,
                                               const std::function<void(sTextbox&)>& configure)
{
    auto box = std::make_shared<NTextbox>(type, L"tb", width, height);
    sTextbox& state = box->GetState();
    EXPECT_TRUE(state.loadFontFromFile(L"DejaVuSans.ttf")) << host.Log();
    state.getCurFaceInfo().setCharacterSize(32);
    if (configure)
        configure(state);
    return box;
}

}  // namespace zav::Testing
