/*
 * Loads cube maps from six small PNG files and checks through GL which file ends up on which face,
 * how bad faces are refused, and when the texture is renewed. The set-up writes f1.png to f6.png,
 * each in one solid colour worked out from its number, so a single pixel read back from a face
 * tells which file it came from. Refused loads are judged by their return value and by counting
 * messages in the captured log.
 */
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureCube.h"

#include <gtest/gtest.h>


#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Platform/Gfx/CubeMapTexture.h"
#include "TestImages.h"
#include "TextureFixture.h"

namespace zav {
namespace {

using Testing::Rgba;
using Testing::TopFirstPicture;

// Argument n's colour: (40 n, 255 - 40 n, 7 n, 255).
Rgba FaceColour(int argument)
{
    // Argument 3 gives (120, 135, 21, 255). Red reaches 240 at argument 6; a seventh would give
    // 280 and wrap round in the byte.
    return {static_cast<std::uint8_t>(40 * argument), static_cast<std::uint8_t>(255 - 40 * argument),
            static_cast<std::uint8_t>(7 * argument), 255};
}

// The first pixel of one face of a cube map, read through a framebuffer.
Rgba ReadFace(GLuint cube, GLenum face)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // GLES 3.0 has no call to read a texture's pixels directly, so level 0 of the one face is
    // attached as the colour buffer and read from there.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, face, cube, 0);
    Rgba pixel{};
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    // This goes back to framebuffer 0, not to whichever one was bound before the call.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return pixel;
}

class TextureCubeTest : public Testing::TextureFixture {
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        for (int argument = 1; argument <= 6; ++argument)
            WriteImage("f" + std::to_string(argument) + ".png", TopFirstPicture(4, 4, FaceColour(argument)));
    }
    static bool Load(TextureCube& cube, const std::wstring& fifth = L"f5.png", const std::wstring& first = L"f1.png")
    {
        // The fifth file comes before the first in Load's own parameters, so a single extra name
        // replaces the fifth face.
        return cube.loadFromFilepaths(first, L"f2.png", L"f3.png", L"f4.png", fifth, L"f6.png");
    }

};

TEST_F(TextureCubeTest, EachArgumentShowsOnItsFaceAndTheNamesComeBackInArgumentOrder)
{
    TextureCube cube;
    ASSERT_TRUE(Load(cube));
    Gfx::CubeMapTexture* texture = cube.getGLTexture();
    ASSERT_NE(texture, nullptr);
    // The argument order differs from GL's own face order, which starts at positive X, so each
    // pairing is spelled out.
    const struct {
        GLenum face;
        int argument;
    } faces[] = {{GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 1}, {GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 2},
                 {GL_TEXTURE_CUBE_MAP_POSITIVE_Z, 3}, {GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 4},
                 {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, 5}, {GL_TEXTURE_CUBE_MAP_POSITIVE_X, 6}};
    for (const auto& f : faces)
        EXPECT_EQ(ReadFace(texture->id(), f.face), FaceColour(f.argument)) << f.argument;

    // Argument n is found at index n - 1, and its path is expected in lower case from the top
    // folder, although the file was written under Data/Images.
    const std::array<NFilepath, 6> names = cube.FaceFilepaths();
    for (int argument = 1; argument <= 6; ++argument)
        EXPECT_EQ(names[static_cast<size_t>(argument - 1)].GetFilepathFromTop(),
                  L"/images/f" + std::to_wstring(argument) + L".png");
}

TEST_F(TextureCubeTest, FacesOfAnotherSizeOrShapeFailTheLoad)
{
    // The 8x8 picture is square and differs from the other faces only in size, while the 4x8 one
    // is not square itself.
    WriteImage("big.png", TopFirstPicture(8, 8));
    WriteImage("tall.png", TopFirstPicture(4, 8));
    TextureCube cube;
    EXPECT_FALSE(Load(cube, L"big.png"));
    EXPECT_EQ(log.Count("[TextureCube] texture sizes are not equal"), 1);

    // Clearing the log makes each count cover one load only.
    log.Clear();
    TextureCube tall;
    EXPECT_FALSE(Load(tall, L"f5.png", L"tall.png"));
    EXPECT_EQ(log.Count("(Zavren/core/src/"), 1) << log.Text();
    EXPECT_EQ(log.Count("/images/tall.png"), 1);

    log.Clear();
    TextureCube missing;
    EXPECT_FALSE(Load(missing, L"gone.png"));
    EXPECT_EQ(log.Count("could not get stream: /images/gone.png"), 1);
}

TEST_F(TextureCubeTest, NewFacesAndANewDefaultQualityRebuildTheTexture)
{
    TextureCube cube;
    ASSERT_TRUE(Load(cube));
    const GLuint first = cube.getGLTexture()->id();
    // Asking again with nothing changed must give the same texture name.
    EXPECT_EQ(cube.getGLTexture()->id(), first);
    EXPECT_EQ(ReadFace(first, GL_TEXTURE_CUBE_MAP_POSITIVE_X), FaceColour(6));

    // The file name stays the same, so a texture kept from the first load would still show (240,
    // 15, 42) on the positive X face.
    WriteImage("f6.png", TopFirstPicture(4, 4, {1, 2, 3, 255}));
    ASSERT_TRUE(Load(cube));
    EXPECT_EQ(ReadFace(cube.getGLTexture()->id(), GL_TEXTURE_CUBE_MAP_POSITIVE_X), (Rgba{1, 2, 3, 255}));

    // No load follows this change, so getGLTexture itself has to bring the filter up to date.
    CoreHelper::SysVars().imageDefaultQuality.setCurVal(ImageQuality::as_is);
    GLint mag = 0;
    cube.getGLTexture()->bind(0);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(mag, GL_NEAREST);
}

}  // namespace
}  // namespace zav
