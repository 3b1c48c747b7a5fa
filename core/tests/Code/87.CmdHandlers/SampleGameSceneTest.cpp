// The sample game's opening scene: its room and character, generated into the repository, played
// through its first script on a GL context and read back from the composed picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include <glm/vec4.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Platform/Gfx/Framebuffer.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Support/GlContext.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

const std::string kSceneSampleDir = ZAVREN_SAMPLE_GAME_DIR;

std::string ReadSampleFile(const std::string& relative)
{
    std::ifstream in(kSceneSampleDir + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// RGBA of a pixel counted from the top-left; read-back frames and decoded files keep the bottom row
// first.
glm::ivec4 ImagePixel(const Image::Image2D& image, int x, int y, bool bottomUp)
{
    const std::uint8_t* pixel = image.pixel(x, bottomUp ? image.size().y - 1 - y : y);
    EXPECT_NE(pixel, nullptr);
    if (!pixel)
        return glm::ivec4(-1);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

void ExpectColourNear(const glm::ivec4& actual, const glm::ivec4& expected)
{
    for (int i = 0; i != 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 4) << "channel " << i;
}

TEST(SampleGameScene, TheOpeningShowsTheCharacterInFrontOfTheRoom)
{
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    Testing::ScriptHost host;
    for (const char* file : {"Data/BGM/theme.ogg", "Data/Images/room.png", "Data/Images/hero.png"})
        host.WriteFile(file, ReadSampleFile(file));
    ASSERT_TRUE(host.Start(ReadSampleFile("Data/Scripts/start.txt")));

    const CoreMath::Vector2i renderSize(1280, 720);
    CoreHelper::CoreVars().viewport_size = renderSize;
    CBufferMgr::Create();
    ASSERT_TRUE(CShaderMgr::Create().Init());
    CCameraMgr::GetInstance().setBackbufferSize(renderSize);
    ASSERT_TRUE(CRenderMgr::Create().Init(renderSize.x(), renderSize.y()));

    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"hero") != nullptr; }));
    host.Steps(2);
    CCameraMgr::GetInstance().RecomputeMatrices();
    ASSERT_TRUE(CRenderMgr::GetInstance().Render());

    Gfx::Framebuffer& target = CRenderMgr::GetInstance().GetBufferMain()->GetFramebuffer();
    const Image::Image2D frame = target.read(target.viewport());
    const auto decode = [](const std::string& bytes) {
        return Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    };
    const auto room = decode(ReadSampleFile("Data/Images/room.png"));
    const auto hero = decode(ReadSampleFile("Data/Images/hero.png"));
    ASSERT_TRUE(room && hero);

    // The character's centre lands on the centre of the picture; the room is stretched four times.
    ExpectColourNear(ImagePixel(frame, 640, 360, true), ImagePixel(*hero, 64, 64, true));
    ExpectColourNear(ImagePixel(frame, 200, 200, true), ImagePixel(*room, 50, 50, true));
    ExpectColourNear(ImagePixel(frame, 1000, 600, true), ImagePixel(*room, 250, 150, true));

    CRenderMgr::Destroy();
    CShaderMgr::Destroy();
    CBufferMgr::Destroy();
}

}  // namespace
}  // namespace zav
