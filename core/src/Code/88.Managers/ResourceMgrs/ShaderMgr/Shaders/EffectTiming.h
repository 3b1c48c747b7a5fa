// The time of a timed effect (fades, image transitions, user shaders) and the script it holds with a
// '.' line: saved by each kind in one shape, and held at its end outside play or while the reader
// skips.
#pragma once

#include <cstdint>

#include <pugixml.hpp>

namespace zav {

struct EffectTiming {
    double duration_ms = 0.0;
    double passed_ms = 0.0;
    bool sync_cmd = false;
    int32_t src_script_idx = 0;

    // "duration_ms", "passed_ms", "sync_cmd" and "src_script_idx", appended in that order.
    void Save(pugi::xml_node& element) const;
    // wholeMs: the two times are read as whole milliseconds.
    void Load(const pugi::xml_node& element, bool wholeMs);

    // Progress passed / duration, at most 1 (see EffectParserSync::Fraction).
    float Fraction() const;
    // The time one update adds: the first never jumps ahead by more than a millisecond.
    double StepMs(double delta_ms) const;
    // With sync_cmd set: false when the current script cannot wait for the effect now.
    bool CanHoldScript() const;
    // With sync_cmd set: the current script waits for the effect.
    void HoldScript();
    // Lets the script that waits for the effect go on, when it holds one.
    void ReleaseScript() const;

    // Play mode is on: timed effects run their time.
    static bool InPlay();
    // The reader skips text.
    static bool Skipping();
    // Outside play, or while the reader skips: the time stands at its end.
    static bool Held();
};

}  // namespace zav
