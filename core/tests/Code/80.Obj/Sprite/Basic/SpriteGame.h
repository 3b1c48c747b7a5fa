// A headless game for sprites: the parser game (core, expression manager) with the texture cache and
// the object manager, images the tests write under Data/Images/, and the sprite reader for cg and bg.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/81.Components/Node.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ObjMgr/ObjTypeRegistry.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Support/ParserGame.h"

namespace zav::Testing {

class SpriteGame : public ::testing::Test {
protected:
    SpriteGame()
    {
        CTextureMgr::Create();
        CObjMgr::Create();
        for (const NType type : {NType::cg, NType::bg})
            CObjTypeRegistry::Register(type, [](const pugi::xml_node& node) {
                return std::shared_ptr<NObj>(NSprite::CreateFromData(node));
            });
        CoreHelper::CoreVars().viewport_size = CoreMath::Vector2i(64, 36);
    }
    ~SpriteGame() override
    {
        Root().GetState(NStateGetMethod::PUSH).GetComponent<CNode>().GetChildrenMod().clear();
        for (const NType type : {NType::cg, NType::bg})
            CObjTypeRegistry::Unregister(type);
        CObjMgr::Destroy();
        CTextureMgr::Destroy();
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
    static void Define(const std::wstring& name, int32_t type, std::vector<std::wstring> tokens)
    {
        SysVars::AnimResCache table = CoreHelper::SysVars().animationRes.getCurVal();
        table.el[name] = SysVars::AnimRes{type, std::move(tokens), {}, 0};
        CoreHelper::SysVars().animationRes.setCurVal(table);
    }

    static NRoot& Root() { return *CoreHelper::Entities().pRoot; }
    static std::vector<std::shared_ptr<NObj>> RootChildren()
    {
        return Root().GetState().GetComponent<CNode>().GetChildren();
    }

    ParserGame game;
};

}  // namespace zav::Testing
