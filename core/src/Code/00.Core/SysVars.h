// The system variables of one engine state, and the small enumerations they hold.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Code/00.Core/LineTrackVar.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"

namespace zav {

// The values are fixed: saves store them as numbers and scripts read some of them as numbers.
enum class TextReadMethod : uint8_t { normal = 0, read_continue = 1, read_skip = 2, normal_force = 3 };
enum class RollbackPointAutoAdd : uint8_t { none = 0, on_line_end = 1, on_blank_line = 2 };
enum class SaveTextMethod : uint8_t { remove_new_lines = 0, keep_new_lines = 1 };
enum class VoicePlayMethod : uint8_t { cut_after_text = 0, continue_after_text = 1, cut_on_new_voice = 2 };
enum class TouchFilterRange : int32_t { accept_all = 0, accept_topmost_only = 1 };
enum class ImageQuality : uint8_t { as_is = 0, smooth = 1 };
enum class TextAutoWaitMethod : uint8_t { disabled = 0, on_text_wait = 1, on_text_newline = 2 };

// One word per value; a value outside its enumeration gives "undefined" after a failed check.
std::wstring to_string(const TextReadMethod& value);
std::wstring to_string(const RollbackPointAutoAdd& value);
std::wstring to_string(const SaveTextMethod& value);
std::wstring to_string(const VoicePlayMethod& value);
std::wstring to_string(const TouchFilterRange& value);
std::wstring to_string(const ImageQuality& value);
std::wstring to_string(const TextAutoWaitMethod& value);

class NObj;
class Screenspace;

class SysVars {
public:
    // Macros by key, kept in the order they were defined: that is the order they apply in.
    struct MacroRes {
        struct Res {
            std::wstring result;
            std::wstring created_at;
        };
        std::vector<std::pair<std::wstring, Res>> el;

        const Res* find(const std::wstring& key) const;
        // A new key goes last; an existing one keeps its place.
        void set(const std::wstring& key, Res res);
    };

    struct AutoApplyMask {
        bool use = false;
        std::wstring mask_name;
        bool mask_inverse = false;
    };

    using ScreenspaceStack = std::deque<std::shared_ptr<Screenspace>>;

    SysVars();

    // How the main script reads text; the log writes only errors while this is read_skip.
    TextReadMethod sysTextReadMethod = TextReadMethod::normal;
    // 0: skipping runs on into unread lines; 1: it ends at the first unread line.
    int8_t sysTextSkipMethod = 1;
    // Set by the `vsync` command; while empty the core variable decides.
    LineTrackVar<std::optional<bool>> vsync;
    // Bytes of counted resource memory above which unused resources are released; 0: no bound.
    LineTrackVar<uint64_t> releaseUnusedMemoryAutoBound;

    // Set by the command of the same name: a line that no command runs is an error (else a warning).
    LineTrackVar<bool> errorOnNoCommandMatch{true};
    // The script that the message-box dialog runs; undefined while none is set.
    LineTrackVar<NFilepath> sysMsgboxScript{NFilepath()};

    // Patterns of the object names left out of saves and of save screenshots; empty leaves none out.
    LineTrackVar<std::wstring> noSaveRange;
    LineTrackVar<std::wstring> noSaveScreenshotRange;
    LineTrackVar<AutoApplyMask> autoApplyMask;

    // The texture smoothing of objects that set none: true filters linearly, false takes the nearest
    // pixel.
    LineTrackVar<bool> imageDefaultQuality{true};

    // The root screen reference, drawn over all screen spaces.
    std::shared_ptr<Screenspace> screen;
    // Bottom first; the back is the current screen space.
    LineTrackVar<ScreenspaceStack> screenSpaceStack;
    // Unique id of the parser below which no script is continued; -1 for none.
    LineTrackVar<int32_t> prevent_scripts_under_unique_id{-1};
    // Normalised script paths used as prefix patterns of scripts that may not start.
    LineTrackVar<std::set<std::wstring>> scripts_to_prevent_load;

    LineTrackVar<MacroRes> macros;
    LineTrackVar<MacroRes> commandMacros;
    LineTrackVar<MacroRes> stringMacros;

    // The script variables of every range but TEMP_LOCAL, by exact name. Copying copies each
    // variable, and with it its token.
    struct UserVars {
        std::unordered_map<std::wstring, VNVar> el;
    };
    LineTrackVar<UserVars> user_vars;

    // The back of the stack; an empty stack is a failed check and an empty pointer.
    std::shared_ptr<Screenspace> current_screenspace();
    std::wstring GetCurrentScreenspaceName();
    // The current text box of the current screen space, or an empty pointer.
    std::shared_ptr<NObj> GetCurrentScreenspaceObj();
};

}  // namespace zav
