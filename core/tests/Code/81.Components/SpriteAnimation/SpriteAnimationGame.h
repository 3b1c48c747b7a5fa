// A headless game for the image component: the parser game (gameplay mode, command registry, core,
// expression manager) with the texture cache on its game folder, whose images the tests write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Support/CheckCapture.h"
#include "Support/ParserGame.h"

namespace zav::Testing {

class SpriteAnimationGame : public ::testing::Test {
protected:
    SpriteAnimationGame() { CTextureMgr::Create(); }
    ~SpriteAnimationGame() override
    {
        CTextureMgr::Destroy();
        CoreHelper::CoreVars().gameplaymode = true;
    }

    // An image of one colour under Data/Images/.
    void WriteImage(const std::string& name, int w, int h, std::array<std::uint8_t, 4> colour = {255, 255, 255, 255})
    {
        std::vector<std::uint8_t> rgba;
        for (int i = 0; i < w * h; ++i)
            rgba.insert(rgba.end(), colour.begin(), colour.end());
        const Image::Image2D picture(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, {w, h}, std::move(rgba));
        const auto png = Image::encodePng(picture);
        ASSERT_TRUE(png);
        game.game.Write("Data/Images/" + name, std::string(png->begin(), png->end()));
    }

    // What the animation commands store under the name.
    static void Define(const std::wstring& name, int32_t type, std::vector<std::wstring> tokens, int32_t cache_type = 0)
    {
        SysVars::AnimResCache table = CoreHelper::SysVars().animationRes.getCurVal();
        table.el[name] = SysVars::AnimRes{type, std::move(tokens), {}, cache_type};
        CoreHelper::SysVars().animationRes.setCurVal(table);
    }

    static std::vector<std::wstring> FramePaths(const CSpriteAnimationCtrl& ctrl)
    {
        std::vector<std::wstring> paths;
        for (const AnimFrameInfo& frame : ctrl.GetData().anim_vec)
            paths.push_back(frame.texture_filepath.GetFilepathFromTop());
        return paths;
    }

    // A failed check with the text since the capture began: its first report goes to the shell's
    // box, later ones to the log.
    bool Reported(const CheckCapture& capture, const std::string& text) const
    {
        if (capture.Checks() == 0)
            return false;
        if (capture.Text().find(text) != std::string::npos)
            return true;
        for (const RecordingApp::Box& box : game.app.Boxes())
            if (box.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    ParserGame game;
};

}  // namespace zav::Testing
