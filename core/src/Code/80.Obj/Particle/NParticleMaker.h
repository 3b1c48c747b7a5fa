// A particle maker: an invisible object that every so often makes a particle as its own child, with
// a lifetime, place, velocity, rotation, zoom and colour drawn from its ranges.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/90.Utility/Colour.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class sParticleMaker : public NState_Abstract {
public:
    // Renderable, play state (playing), tweens, transform, animation, colour and shader effects.
    sParticleMaker();

    std::wstring filepath_or_anim_name;
    float spawn_delay_min_ms = 0.0f;
    float spawn_delay_max_ms = 0.0f;
    float lifetime_min_ms = 0.0f;
    float lifetime_max_ms = 0.0f;
    int32_t count_max = 0;
    // x, y and the layer r, in the maker's own frame.
    CoreMath::Vector3f pos_range_min;
    CoreMath::Vector3f pos_range_max;
    // Degrees in the first value.
    CoreMath::Vector3f rotation_range_min;
    CoreMath::Vector3f rotation_range_max;
    CoreMath::Vector3f rotation_range_end_min;
    CoreMath::Vector3f rotation_range_end_max;
    // Percent.
    CoreMath::Vector3f zoom_range_min{100.0f, 100.0f, 100.0f};
    CoreMath::Vector3f zoom_range_max{100.0f, 100.0f, 100.0f};
    CoreMath::Vector3f zoom_range_end_min{100.0f, 100.0f, 100.0f};
    CoreMath::Vector3f zoom_range_end_max{100.0f, 100.0f, 100.0f};
    // Per second.
    CoreMath::Vector3f velocity_range_min;
    CoreMath::Vector3f velocity_range_max;
    CoreMath::Vector3f acceleration;
    CoreMath::Colour colour_range_start_min = CoreMath::Colour::White;
    CoreMath::Colour colour_range_start_max = CoreMath::Colour::White;
    CoreMath::Colour colour_range_end_min = CoreMath::Colour::White;
    CoreMath::Colour colour_range_end_max = CoreMath::Colour::White;
};

class NParticleMaker : public StateObj<sParticleMaker> {
public:
    explicit NParticleMaker(const std::wstring& name);
    ~NParticleMaker() override;

    // Null after "lifetime_min_ms <= 0 || lifetime_max_ms <= 0" for a lifetime below 1, or when the
    // image cannot be loaded. Placed; not yet in the scene.
    static std::shared_ptr<NParticleMaker> Create(const std::wstring& name, const std::wstring& image, int32_t x,
                                                  int32_t y, int32_t layer, int32_t lifetime_min_ms,
                                                  int32_t lifetime_max_ms, int32_t count_max);
    // Null after a failed check. Its particles come back as its children through the scene load.
    static std::shared_ptr<NParticleMaker> CreateFromData(const pugi::xml_node& obj_node);

    // While it plays and is not hidden, spawns one particle for each whole delay gathered.
    void Update(double ms) override;
    // The particles draw themselves.
    void Draw(double /*ms*/) override {}
    bool DrawsNothing() const override { return true; }
    // The object, then "properties": every range.
    bool SaveObjToData(pugi::xml_node obj_node) override;

    // Makes one particle unless the maker holds count_max children; false when none was made.
    bool SpawnParticle();

private:
    double _next_spawn_delay_ms = 0.0;
    double _gathered_ms = 0.0;
};

}  // namespace zav
