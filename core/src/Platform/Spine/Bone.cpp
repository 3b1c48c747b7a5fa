#include "Platform/Spine/Bone.h"

#include <atomic>
#include <cmath>
#include <numbers>

#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

namespace {

std::atomic<bool> g_y_down{false};

float Radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }
float Degrees(float radians) { return radians * 180.0f / std::numbers::pi_v<float>; }

struct Matrix {
    float a, b, c, d;
    Matrix operator*(const Matrix& o) const
    {
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d};
    }
};

// The skeleton's frame: y flipped when it grows downwards. Its own inverse.
Matrix Frame() { return {1, 0, 0, Bone::isYDown() ? -1.0f : 1.0f}; }

Matrix Rotation(float radians) { return {std::cos(radians), -std::sin(radians), std::sin(radians), std::cos(radians)}; }

}  // namespace

Bone::Bone(const BoneData& data_, Bone* parent_) : data(&data_), parent(parent_), inherit(data_.inherit)
{
    setToSetupPose();
}

void Bone::setYDown(bool yDown) { g_y_down = yDown; }

bool Bone::isYDown() { return g_y_down; }

void Bone::setToSetupPose()
{
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
    shearX = data->shearX;
    shearY = data->shearY;
    inherit = data->inherit;
}

void Bone::updateWorldTransform()
{
    const float rx = Radians(rotation + shearX);
    const float ry = Radians(rotation + 90.0f + shearY);
    const Matrix local{std::cos(rx) * scaleX, std::cos(ry) * scaleY, std::sin(rx) * scaleX, std::sin(ry) * scaleY};
    const Matrix frame = Frame();
    if (!parent) {
        const Matrix world = frame * local;
        a = world.a, b = world.b, c = world.c, d = world.d;
        worldX = x;
        worldY = frame.d * y;
        return;
    }
    const Matrix p{parent->a, parent->b, parent->c, parent->d};
    worldX = p.a * x + p.b * y + parent->worldX;
    worldY = p.c * x + p.d * y + parent->worldY;
    Matrix world = p * local;
    if (inherit != Inherit::normal) {
        // The parent as the skeleton sees it (y up), split into its rotation and the rest.
        const Matrix q = frame * p;
        const float det = q.a * q.d - q.b * q.c;
        const bool firstAxis = q.a * q.a + q.c * q.c > 1e-10f;
        const float angle = firstAxis ? std::atan2(q.c, q.a) : std::atan2(q.d, q.b) - Radians(90);
        Matrix kept{1, 0, 0, 1};
        switch (inherit) {
        case Inherit::onlyTranslation:
            break;
        case Inherit::noRotationOrReflection:
            // Scale and shear stay; the turn goes, and so does a mirror.
            kept = Rotation(-angle) * q;
            if (det < 0)
                kept = kept * Matrix{1, 0, 0, -1};
            break;
        case Inherit::noScale:
        case Inherit::noScaleOrReflection:
            kept = Rotation(angle);
            if (inherit == Inherit::noScale && det < 0)
                kept = kept * Matrix{1, 0, 0, -1};
            break;
        case Inherit::normal:
            break;
        }
        world = frame * kept * local;
    }
    a = world.a, b = world.b, c = world.c, d = world.d;
}

void Bone::localToWorld(float lx, float ly, float& wx, float& wy) const
{
    wx = a * lx + b * ly + worldX;
    wy = c * lx + d * ly + worldY;
}

void Bone::worldToLocal(float wx, float wy, float& lx, float& ly) const
{
    const float det = a * d - b * c;
    const float inv = std::abs(det) > 1e-12f ? 1.0f / det : 0.0f;
    const float dx = wx - worldX, dy = wy - worldY;
    lx = (dx * d - dy * b) * inv;
    ly = (dy * a - dx * c) * inv;
}

void Bone::worldToParent(float wx, float wy, float& px, float& py) const
{
    if (parent) {
        parent->worldToLocal(wx, wy, px, py);
        return;
    }
    px = wx;
    py = isYDown() ? -wy : wy;
}

float Bone::worldRotationX() const { return Degrees(std::atan2(isYDown() ? -c : c, a)); }

float Bone::worldScaleX() const { return std::sqrt(a * a + c * c); }

}  // namespace zav::Spine
