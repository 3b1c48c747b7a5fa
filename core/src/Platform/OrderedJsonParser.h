// Reads JSON into objects that keep the file's order of keys, in time linear in the text: nlohmann's
// own ordered reader looks each new key up by a scan of the keys before it.
#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace zav {

class OrderedJsonParser {
public:
    // Throws nlohmann's exceptions, with its messages. A key given twice keeps its first place and its
    // last value.
    static nlohmann::ordered_json Parse(std::string_view text);
};

}  // namespace zav
