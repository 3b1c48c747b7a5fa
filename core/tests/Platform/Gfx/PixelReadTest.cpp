// Reads of a framebuffer's pixels through a pixel buffer and a fence: the pixels of the moment the
// read started, as the waiting read gives them, whatever is drawn into the target afterwards.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "GfxTestHelpers.h"
#include "Support/GlContext.h"
#include "Platform/Gfx/AbstractFramebuffer.h"
#include "Platform/Gfx/PixelRead.h"
#include "Platform/Gfx/Renderer.h"

using namespace zav;
using namespace zav::Gfx;
using zav::Test::PixelAt;
using zav::Test::Rgba;

namespace {

class GfxPixelRead : public zav::Test::GlTest {};

TEST_F(GfxPixelRead, ReadsThePixelsOfItsStartAsTheWaitingReadDoes)
{
    constexpr glm::ivec2 kSize{5, 3};
    std::vector<Rgba> pixels;
    for (int i = 0; i < kSize.x * kSize.y; ++i)
        pixels.push_back({10 * i, 255 - 10 * i, 7 * i, 255 - 3 * i});
    Texture2D texture;
    texture.setStorage(1, TextureFormat::RGBA8, kSize).setSubImage(0, {0, 0}, zav::Test::RgbaImage(kSize, pixels));
    Framebuffer framebuffer({{0, 0}, kSize});
    framebuffer.attachTexture(Framebuffer::ColorAttachment(0), texture, 0);

    // The whole target, a part off its origin, one pixel, none.
    const CoreMath::Range2Di areas[] = {{{0, 0}, kSize}, {{1, 1}, {4, 3}}, {{4, 0}, {5, 1}}, {{2, 2}, {2, 2}}};
    std::vector<Image::Image2D> waited;
    std::vector<std::optional<PixelRead>> reads(std::size(areas));
    const std::uint64_t waitingReads = AbstractFramebuffer::readCount();
    for (std::size_t i = 0; i != std::size(areas); ++i) {
        waited.push_back(framebuffer.read(areas[i]));
        reads[i].emplace(framebuffer, areas[i]);
    }
    EXPECT_EQ(AbstractFramebuffer::readCount() - waitingReads, std::size(areas)) << "only the waiting reads count";
    // Once the drawing is done the copies begin; then the target is drawn over before the pixels
    // are taken.
    Renderer::finish();
    for (std::optional<PixelRead>& read : reads)
        read->ready();
    framebuffer.clearColor(0, {1, 0, 0, 1});
    Renderer::finish();
    for (std::size_t i = 0; i != std::size(areas); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(reads[i]->ready());
        const std::optional<Image::Image2D> taken = reads[i]->take();
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->format(), waited[i].format());
        EXPECT_EQ(taken->storage().alignment(), 4);
        ASSERT_EQ(taken->size(), waited[i].size());
        EXPECT_EQ(std::vector<std::uint8_t>(taken->data().begin(), taken->data().end()),
                  std::vector<std::uint8_t>(waited[i].data().begin(), waited[i].data().end()));
        EXPECT_FALSE(reads[i]->take()) << "the pixels are taken once";
    }
    ASSERT_EQ(waited[0].size(), kSize);
    EXPECT_EQ(PixelAt(waited[0], 3, 2), pixels[13]);
}

// Taken before anything has waited for the GPU: the copy begins then and the map waits for it.
// What keeps the source is let go once the copy has begun.
TEST_F(GfxPixelRead, TakingAReadNotYetReadyWaitsForIt)
{
    auto target = std::make_shared<zav::Test::RenderTarget>(glm::ivec2(64, 64));
    target->framebuffer.clearColor(0, {0, 0, 1, 1});
    const std::weak_ptr<zav::Test::RenderTarget> kept = target;
    Framebuffer& source = target->framebuffer;
    PixelRead read(source, {{0, 0}, {64, 64}}, std::move(target));
    EXPECT_FALSE(kept.expired());
    const std::optional<Image::Image2D> taken = read.take();
    EXPECT_TRUE(kept.expired());
    ASSERT_TRUE(taken);
    EXPECT_EQ(PixelAt(*taken, 0, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(*taken, 63, 63), (Rgba{0, 0, 255, 255}));
}

}  // namespace
