// One bone of a posed skeleton: its local values (setup pose plus animation) and the world
// transform computed from them and its parent's.
#pragma once

namespace zav::Spine {

struct BoneData;
enum class Inherit;

class Bone {
public:
    explicit Bone(const BoneData& data, Bone* parent);

    // Process-wide: world y grows downwards, as on a screen, so a skeleton looks as authored there.
    static void setYDown(bool yDown);
    static bool isYDown();

    void setToSetupPose();
    // The applied values start as the local ones.
    void resetApplied() { ax = x, ay = y, arotation = rotation, ascaleX = scaleX, ascaleY = scaleY, ashearX = shearX, ashearY = shearY; }
    // From the applied values: local = translation × rotation with shear × scale; world = parent's
    // world × local, less what the bone's inherit mode leaves out.
    void updateWorldTransform();
    // The applied values back from the world transform, after a constraint moved it there.
    void updateAppliedTransform();

    // (x, y) in this bone's space to world, and back.
    void localToWorld(float x, float y, float& worldX, float& worldY) const;
    void worldToLocal(float worldX, float worldY, float& x, float& y) const;
    // World (x, y) into the parent's space (the skeleton's for the root).
    void worldToParent(float worldX, float worldY, float& x, float& y) const;
    // The world angle of the bone's x axis in degrees, counted as in the skeleton (y up).
    double worldRotationX() const;
    double worldScaleX() const;

    const BoneData* data;
    Bone* parent;
    double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    Inherit inherit;
    // The values the world transform was made from: the local ones as constraints changed them.
    double ax = 0, ay = 0, arotation = 0, ascaleX = 1, ascaleY = 1, ashearX = 0, ashearY = 0;
    // World matrix [a b worldX; c d worldY].
    double a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    bool active = true;
};

}  // namespace zav::Spine
