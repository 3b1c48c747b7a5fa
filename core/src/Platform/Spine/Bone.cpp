#include "Platform/Spine/Bone.h"

#include <atomic>
#include <cmath>
#include <numbers>

#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

namespace {

std::atomic<bool> g_y_down{false};

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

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
    // The skeleton's own frame: y flipped when it grows downwards.
    const double sx = 1, sy = isYDown() ? -1.0 : 1.0;
    const double rx = Radians(rotation + shearX), ry = Radians(rotation + 90.0 + shearY);
    double la = std::cos(rx) * scaleX, lb = std::cos(ry) * scaleY, lc = std::sin(rx) * scaleX, ld = std::sin(ry) * scaleY;
    if (!parent) {
        a = la * sx, b = lb * sx, c = lc * sy, d = ld * sy;
        worldX = x * sx;
        worldY = y * sy;
        return;
    }
    const double pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    worldX = pa * x + pb * y + parent->worldX;
    worldY = pc * x + pd * y + parent->worldY;
    switch (inherit) {
    case Inherit::normal:
        a = pa * la + pb * lc, b = pa * lb + pb * ld, c = pc * la + pd * lc, d = pc * lb + pd * ld;
        return;
    case Inherit::onlyTranslation:
        a = la, b = lb, c = lc, d = ld;
        break;
    case Inherit::noRotationOrReflection: {
        // The parent's scale and shear stay, measured along its x axis, whose turn goes.
        const double qa = pa / sx, qc = pc / sy, qb = pb / sx, qd = pd / sy;
        double s = qa * qa + qc * qc, ma = qa, mc = qc, mb = 0, md = 0, turn = 0;
        if (s > 1e-4) {
            s = std::abs(qa * qd - qb * qc) / s;
            mb = -qc * s;
            md = qa * s;
            turn = Degrees(std::atan2(qc, qa));
        } else {
            ma = mc = 0;
            mb = qb;
            md = qd;
            turn = 90 - Degrees(std::atan2(qd, qb));
        }
        const double tx = Radians(rotation + shearX - turn), ty = Radians(rotation + shearY - turn + 90);
        la = std::cos(tx) * scaleX, lb = std::cos(ty) * scaleY, lc = std::sin(tx) * scaleX, ld = std::sin(ty) * scaleY;
        a = ma * la + mb * lc, b = ma * lb + mb * ld, c = mc * la + md * lc, d = mc * lb + md * ld;
        break;
    }
    case Inherit::noScale:
    case Inherit::noScaleOrReflection: {
        // The bone's own turn carried through the parent, unit length: the parent's scale goes.
        const double r = Radians(rotation), cos = std::cos(r), sin = std::sin(r);
        double za = (pa * cos + pb * sin) / sx, zc = (pc * cos + pd * sin) / sy;
        double s = std::sqrt(za * za + zc * zc);
        if (s > 1e-5)
            s = 1 / s;
        za *= s;
        zc *= s;
        s = std::sqrt(za * za + zc * zc);
        if (inherit == Inherit::noScale && (pa * pd - pb * pc < 0) != ((sx < 0) != (sy < 0)))
            s = -s;
        const double up = std::numbers::pi / 2 + std::atan2(zc, za);
        const double zb = std::cos(up) * s, zd = std::sin(up) * s;
        const double hx = Radians(shearX), hy = Radians(90 + shearY);
        la = std::cos(hx) * scaleX, lb = std::cos(hy) * scaleY, lc = std::sin(hx) * scaleX, ld = std::sin(hy) * scaleY;
        a = za * la + zb * lc, b = za * lb + zb * ld, c = zc * la + zd * lc, d = zc * lb + zd * ld;
        break;
    }
    }
    a *= sx, b *= sx, c *= sy, d *= sy;
}

void Bone::updateAppliedTransform()
{
    // The local values that give the world transform as it is now, through the parent as the
    // normal inherit mode takes it.
    const double sy = isYDown() ? -1.0 : 1.0;
    double pa = 1, pb = 0, pc = 0, pd = sy, px = 0, py = 0;
    if (parent)
        pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d, px = parent->worldX, py = parent->worldY;
    const double det = pa * pd - pb * pc;
    const double inv = std::abs(det) > 1e-12 ? 1 / det : 0;
    const double ia = pd * inv, ib = -pb * inv, ic = -pc * inv, id = pa * inv;
    const double dx = worldX - px, dy = worldY - py;
    x = ia * dx + ib * dy;
    y = ic * dx + id * dy;
    const double ra = ia * a + ib * c, rb = ia * b + ib * d, rc = ic * a + id * c, rd = ic * b + id * d;
    shearX = 0;
    scaleX = std::sqrt(ra * ra + rc * rc);
    if (scaleX > 1e-4) {
        const double localDet = ra * rd - rb * rc;
        scaleY = std::sqrt(rb * rb + rd * rd) * (localDet < 0 ? -1.0 : 1.0);
        rotation = Degrees(std::atan2(rc, ra));
        const double yAngle = scaleY != 0 ? Degrees(std::atan2(rd / scaleY, rb / scaleY)) : rotation + 90;
        double shear = std::fmod(yAngle - rotation - 90, 360.0);
        if (shear > 180)
            shear -= 360;
        else if (shear < -180)
            shear += 360;
        shearY = shear;
    } else {
        scaleX = 0;
        scaleY = std::sqrt(rb * rb + rd * rd);
        shearY = 0;
        rotation = 90 - Degrees(std::atan2(rd, rb));
    }
}

void Bone::localToWorld(float lx, float ly, float& wx, float& wy) const
{
    wx = a * lx + b * ly + worldX;
    wy = c * lx + d * ly + worldY;
}

void Bone::worldToLocal(float wx, float wy, float& lx, float& ly) const
{
    const double det = a * d - b * c;
    const double inv = std::abs(det) > 1e-12 ? 1.0 / det : 0.0f;
    const double dx = wx - worldX, dy = wy - worldY;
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

double Bone::worldRotationX() const { return Degrees(std::atan2(isYDown() ? -c : c, a)); }

double Bone::worldScaleX() const { return std::sqrt(a * a + c * c); }

}  // namespace zav::Spine
