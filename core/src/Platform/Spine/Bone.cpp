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
    const double rx = Radians(arotation + ashearX), ry = Radians(arotation + 90.0 + ashearY);
    double la = std::cos(rx) * ascaleX, lb = std::cos(ry) * ascaleY, lc = std::sin(rx) * ascaleX, ld = std::sin(ry) * ascaleY;
    if (!parent) {
        a = la * sx, b = lb * sx, c = lc * sy, d = ld * sy;
        worldX = ax * sx;
        worldY = ay * sy;
        return;
    }
    const double pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    worldX = pa * ax + pb * ay + parent->worldX;
    worldY = pc * ax + pd * ay + parent->worldY;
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
        const double tx = Radians(arotation + ashearX - turn), ty = Radians(arotation + ashearY - turn + 90);
        la = std::cos(tx) * ascaleX, lb = std::cos(ty) * ascaleY, lc = std::sin(tx) * ascaleX, ld = std::sin(ty) * ascaleY;
        a = ma * la + mb * lc, b = ma * lb + mb * ld, c = mc * la + md * lc, d = mc * lb + md * ld;
        break;
    }
    case Inherit::noScale:
    case Inherit::noScaleOrReflection: {
        // The bone's own turn carried through the parent, unit length: the parent's scale goes.
        const double r = Radians(arotation), cos = std::cos(r), sin = std::sin(r);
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
        const double hx = Radians(ashearX), hy = Radians(90 + ashearY);
        la = std::cos(hx) * ascaleX, lb = std::cos(hy) * ascaleY, lc = std::sin(hx) * ascaleX, ld = std::sin(hy) * ascaleY;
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
    ax = ia * dx + ib * dy;
    ay = ic * dx + id * dy;
    const double ra = ia * a + ib * c, rb = ia * b + ib * d, rc = ic * a + id * c, rd = ic * b + id * d;
    ashearX = 0;
    ascaleX = std::sqrt(ra * ra + rc * rc);
    if (ascaleX > 1e-4) {
        const double localDet = ra * rd - rb * rc;
        ascaleY = std::sqrt(rb * rb + rd * rd) * (localDet < 0 ? -1.0 : 1.0);
        arotation = Degrees(std::atan2(rc, ra));
        const double yAngle = ascaleY != 0 ? Degrees(std::atan2(rd / ascaleY, rb / ascaleY)) : arotation + 90;
        double shear = std::fmod(yAngle - arotation - 90, 360.0);
        if (shear > 180)
            shear -= 360;
        else if (shear < -180)
            shear += 360;
        ashearY = shear;
    } else {
        ascaleX = 0;
        ascaleY = std::sqrt(rb * rb + rd * rd);
        ashearY = 0;
        arotation = 90 - Degrees(std::atan2(rd, rb));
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
