#include "Platform/Spine/Bone.h"

#include <atomic>
#include <cmath>
#include <numbers>

#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

namespace {

std::atomic<bool> g_y_down{false};

// Degrees to radians by π as a float holds it (3.1415927), as the skeletal tool counts them: its
// cos 90° is a hair below zero, so an axis scaled to zero keeps the sign of zero the tool gives it,
// and that sign decides which way atan2 turns a constraint that aims it.
constexpr double kRadiansPerDegree = static_cast<double>(std::numbers::pi_v<float>) / 180.0;

double Radians(double degrees) { return degrees * kRadiansPerDegree; }
double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

struct Local {
    double rotation, scaleX, scaleY, shearY;
};

// A local matrix as rotation, scales and y shear (no x shear): the y scale is the determinant over
// the x scale, so a sheared y axis comes out shorter than it is, as the tool takes it.
Local Decompose(double ra, double rb, double rc, double rd)
{
    const double scaleX = std::sqrt(ra * ra + rc * rc);
    if (scaleX <= 1e-4)
        return {90 - Degrees(std::atan2(rd, rb)), 0, std::sqrt(rb * rb + rd * rd), 0};
    const double det = ra * rd - rb * rc;
    return {Degrees(std::atan2(rc, ra)), scaleX, det / scaleX, -Degrees(std::atan2(ra * rb + rc * rd, det))};
}

// [a b; c d].
struct Axes {
    double a, b, c, d;
};

// What of a parent (y up) a noRotationOrReflection bone keeps: its scale and shear, measured along
// its x axis; `turn` is the x axis's turn, which goes (degrees).
Axes NoRotationAxes(const Axes& q, double& turn)
{
    double s = q.a * q.a + q.c * q.c;
    if (s > 1e-4) {
        s = std::abs(q.a * q.d - q.b * q.c) / s;
        turn = Degrees(std::atan2(q.c, q.a));
        return {q.a, -q.c * s, q.c, q.a * s};
    }
    turn = 90 - Degrees(std::atan2(q.d, q.b));
    return {0, q.b, 0, q.d};
}

// The unit axes a noScale or noScaleOrReflection bone stands on: its own turn (degrees) carried
// through the parent (y up), and the y axis a right angle on, the other way when mirrored.
Axes NoScaleAxes(const Axes& q, double rotation, bool mirrored)
{
    const double r = Radians(rotation), cos = std::cos(r), sin = std::sin(r);
    double za = q.a * cos + q.b * sin, zc = q.c * cos + q.d * sin;
    double s = std::sqrt(za * za + zc * zc);
    if (s > 1e-5)
        s = 1 / s;
    za *= s;
    zc *= s;
    s = std::sqrt(za * za + zc * zc);
    if (mirrored)
        s = -s;
    const double up = std::numbers::pi / 2 + std::atan2(zc, za);
    return {za, std::cos(up) * s, zc, std::sin(up) * s};
}

// m⁻¹ · n for 2 × 2 matrices [a b; c d]; a singular m gives zero.
void Solve(double ma, double mb, double mc, double md, double na, double nb, double nc, double nd, double& ra,
           double& rb, double& rc, double& rd)
{
    const double det = ma * md - mb * mc;
    const double inv = std::abs(det) > 1e-12 ? 1 / det : 0;
    const double ia = md * inv, ib = -mb * inv, ic = -mc * inv, id = ma * inv;
    ra = ia * na + ib * nc, rb = ia * nb + ib * nd, rc = ic * na + id * nc, rd = ic * nb + id * nd;
}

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
        double turn = 0;
        const Axes m = NoRotationAxes({pa / sx, pb / sx, pc / sy, pd / sy}, turn);
        const double tx = Radians(arotation + ashearX - turn), ty = Radians(arotation + ashearY - turn + 90);
        la = std::cos(tx) * ascaleX, lb = std::cos(ty) * ascaleY, lc = std::sin(tx) * ascaleX, ld = std::sin(ty) * ascaleY;
        a = m.a * la + m.b * lc, b = m.a * lb + m.b * ld, c = m.c * la + m.d * lc, d = m.c * lb + m.d * ld;
        break;
    }
    case Inherit::noScale:
    case Inherit::noScaleOrReflection: {
        // The parent's scale goes.
        const bool mirrored = inherit == Inherit::noScale && (pa * pd - pb * pc < 0) != ((sx < 0) != (sy < 0));
        const Axes z = NoScaleAxes({pa / sx, pb / sx, pc / sy, pd / sy}, arotation, mirrored);
        const double hx = Radians(ashearX), hy = Radians(90 + ashearY);
        la = std::cos(hx) * ascaleX, lb = std::cos(hy) * ascaleY, lc = std::sin(hx) * ascaleX, ld = std::sin(hy) * ascaleY;
        a = z.a * la + z.b * lc, b = z.a * lb + z.b * ld, c = z.c * la + z.d * lc, d = z.c * lb + z.d * ld;
        break;
    }
    }
    a *= sx, b *= sx, c *= sy, d *= sy;
}

void Bone::updateAppliedTransform()
{
    // The local values that give the world transform as it is now, through what of the parent the
    // bone's inherit mode takes.
    const double sy = isYDown() ? -1.0 : 1.0;
    double pa = 1, pb = 0, pc = 0, pd = sy, px = 0, py = 0;
    if (parent)
        pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d, px = parent->worldX, py = parent->worldY;
    double ra = 0, rb = 0, rc = 0, rd = 0, unused = 0;
    // The origin always moves with the whole parent.
    Solve(pa, pb, pc, pd, worldX - px, 0, worldY - py, 0, ax, unused, ay, unused);
    if (!parent || inherit == Inherit::normal) {
        Solve(pa, pb, pc, pd, a, b, c, d, ra, rb, rc, rd);
    } else {
        // The other modes work in the skeleton's y-up frame, as the world transform makes them.
        const double wa = a, wb = b, wc = c * sy, wd = d * sy, qa = pa, qb = pb, qc = pc * sy, qd = pd * sy;
        switch (inherit) {
        case Inherit::onlyTranslation:
            ra = wa, rb = wb, rc = wc, rd = wd;
            break;
        case Inherit::noRotationOrReflection: {
            // Through the parent's scale and shear as the world transform takes them; the turn
            // that takes away is not given back, as the tool does it.
            double turn = 0;
            const Axes m = NoRotationAxes({qa, qb, qc, qd}, turn);
            Solve(m.a, m.b, m.c, m.d, wa, wb, wc, wd, ra, rb, rc, rd);
            break;
        }
        default: {
            // noScale, noScaleOrReflection: the unit axes the world transform put the bone's turn
            // on, from the turn it has now, as the tool takes them; what is left of the world
            // matrix on them is the new turn, scale and shear.
            const bool mirrored = inherit == Inherit::noScale && (pa * pd - pb * pc < 0) != (sy < 0);
            const Axes z = NoScaleAxes({qa, qb, qc, qd}, arotation, mirrored);
            Solve(z.a, z.b, z.c, z.d, wa, wb, wc, wd, ra, rb, rc, rd);
            break;
        }
        }
    }
    const Local local = Decompose(ra, rb, rc, rd);
    arotation = local.rotation;
    ascaleX = local.scaleX;
    ascaleY = local.scaleY;
    ashearX = 0;
    ashearY = local.shearY;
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
