// What a script command's handler answers; the script parser decides from it whether to go on,
// wait, or run the same command again. The numbers are fixed (6 is not used).
#pragma once

#include <cstdint>

namespace zav {

enum class CommandResult : int32_t {
    success = 0,
    success_blank_command_line = 1,
    success_if_true = 2,
    success_evaluate_elseif_next_if_exists = 3,
    success_no_action = 4,
    success_unhandled_as_repeating = 5,
    failure_no_error = 7,
    failure_play_mode_only = 8,
    failure_app_mode_only = 9,
    failure_script_only = 10,
    error_invalid_source_parser = 11,
    failure_error_handled = 12,
    error_not_implemented = 13,
    error_deprecated = 14,
    error_invalid_input = 15,
    error_unmatched_line = 16,
    error_invalid_command_index = 17,
    rerun_next_frame = 18,
    async_resource_loading = 19,
};

}  // namespace zav
