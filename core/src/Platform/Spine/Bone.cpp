#include "Platform/Spine/Bone.h"

#include <atomic>
#include <cmath>
#include <numbers>

#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

namespace {

std::atomic<bool> g_y_down{false};

float Radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }

}  // namespace

Bone::Bone(const BoneData& data_, Bone* parent_) : data(&data_), parent(parent_) { setToSetupPose(); }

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
}

void Bone::updateWorldTransform()
{
    const float rx = Radians(rotation + shearX);
    const float ry = Radians(rotation + 90.0f + shearY);
    const float la = std::cos(rx) * scaleX;
    const float lb = std::cos(ry) * scaleY;
    const float lc = std::sin(rx) * scaleX;
    const float ld = std::sin(ry) * scaleY;
    // The root's parent is the identity, turned upside down for y-down.
    float pa = 1, pb = 0, pc = 0, pd = isYDown() ? -1.0f : 1.0f, px = 0, py = 0;
    if (parent) {
        pa = parent->a;
        pb = parent->b;
        pc = parent->c;
        pd = parent->d;
        px = parent->worldX;
        py = parent->worldY;
    }
    a = pa * la + pb * lc;
    b = pa * lb + pb * ld;
    c = pc * la + pd * lc;
    d = pc * lb + pd * ld;
    worldX = pa * x + pb * y + px;
    worldY = pc * x + pd * y + py;
}

void Bone::localToWorld(float lx, float ly, float& wx, float& wy) const
{
    wx = a * lx + b * ly + worldX;
    wy = c * lx + d * ly + worldY;
}

}  // namespace zav::Spine
