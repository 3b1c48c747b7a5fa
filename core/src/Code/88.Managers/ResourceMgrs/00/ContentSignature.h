// Whether a file's first bytes are those of the kind its name says, for the kinds whose reader the
// engine picks by the name's ending (movies and sounds): a picture renamed to ".webm" would
// otherwise go to a reader that plays whatever it can make of it, without a word.
#pragma once

#include <string>
#include <string_view>

namespace zav {

class ContentSignature {
public:
    // Empty when the bytes begin as files of the path's ending do, or the ending is none this check
    // knows; otherwise the reason, such as "its name says WebM, but it holds a PNG picture".
    static std::wstring Mismatch(std::wstring_view path, std::string_view bytes);
    // What the bytes hold, by their first bytes ("an MP4 movie of H.264 video"); empty for a kind
    // this check does not know.
    static std::wstring Contents(std::string_view bytes);
    // Whether the bytes begin as an MPEG program stream or an MPEG video stream does.
    static bool BeginsAsMpeg(std::string_view bytes);
};

}  // namespace zav
