// One file held in memory: its bytes as read, the game path it was asked for, the overlay folder it
// came from and, on demand, its content as wide text. Counted in the memory budget while it holds bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"

namespace zav {

class NStream {
public:
    NStream() = default;
    // Takes back its memory records; never throws.
    ~NStream();
    NStream(const NStream&) = delete;
    NStream& operator=(const NStream&) = delete;

    // New content: the old records go, the bytes are moved in (no spare capacity) and counted.
    void Set(std::string&& data, const NFilepath& filepath);

    const std::string& GetData() const { return _data; }
    const NFilepath& GetFilepath() const { return _filepath; }
    // "Mod/", "Patch/", or empty for the game's own data.
    const std::wstring& GetSource() const { return _source; }
    // The content converted from UTF-8, made once and shared: a holder keeps it after the stream goes.
    // Core thread only.
    std::shared_ptr<const std::wstring> GetWideText();
    // The byte offset of the first malformed UTF-8 sequence (npos when there is none), found once.
    // Core thread only.
    size_t FirstInvalidUtf8();
    // The fingerprint a save keeps of a script's text, to tell a changed script from the one it was
    // taken against.
    static std::wstring TextCheckOf(std::wstring_view text);
    // TextCheckOf the wide text, made once, so a long script is not hashed again at every load.
    // Core thread only.
    const std::wstring& GetTextCheck();
    // Null until GetTextCheck has made it.
    const std::wstring* FindTextCheck() const { return _text_check ? &*_text_check : nullptr; }

private:
    friend std::shared_ptr<NStream> MakeStream(const NFilepath& filepath, std::string&& data,
                                               const std::wstring& source);
    void Clear();

    NFilepath _filepath;
    std::string _data;
    std::wstring _source;
    std::shared_ptr<const std::wstring> _wide_text;
    std::optional<size_t> _first_invalid;
    std::optional<std::wstring> _text_check;
    std::wstring _name;
    // The characters counted under "<name>_wide"; only set while that record exists.
    std::size_t _wide_counted = 0;
    bool _wide_is_counted = false;
};

// The one way streams are made: one shared allocation holding the path, the bytes and the source.
std::shared_ptr<NStream> MakeStream(const NFilepath& filepath, std::string&& data, const std::wstring& source);

}  // namespace zav
