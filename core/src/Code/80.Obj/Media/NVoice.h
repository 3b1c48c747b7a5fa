// A character's spoken line: a file under "Voices/" played once at the game's voice volume, which
// two script variables it names may scale and switch off. Ends as a sound that plays once does, and
// is never saved.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/Media/NSound.h"

namespace zav {

class NVoice : public NSound {
public:
    explicit NVoice(const std::wstring& name);

    // Loaded and started silent, not cached; empty when it cannot be played. The caller sets the
    // variable names and the volume, runs one update and adds it to the scene.
    static std::shared_ptr<NVoice> Create(const std::wstring& name, const std::wstring& file);
    // Only a looping voice was saved, which no command makes; loaded as a sound is.
    static std::shared_ptr<NVoice> CreateFromData(const pugi::xml_node& obj_node);

    void Update(double ms) override;

    // Names of script variables, read every update: the volume in percent (empty: 100) and a switch
    // that must hold true (empty: always on).
    std::wstring volume_var;
    std::wstring volume_on_var;
};

}  // namespace zav
