#include "Code/88.Managers/ResourceMgrs/00/NStream.h"

#include <utility>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Fnv1a.h"
#include "Platform/Utf8.h"

namespace zav {

namespace {
const wchar_t* const kWideSuffix = L"_wide";
}

NStream::~NStream()
{
    try {
        Clear();
    } catch (...) {
        // Queuing the removal could not allocate; the budget keeps a stale record rather than abort.
    }
}

void NStream::Set(std::string&& data, const NFilepath& filepath)
{
    Clear();
    _filepath = filepath;
    _data = std::move(data);
    _data.shrink_to_fit();
    _name = create_unique_resource_name(fmt::format(L"NStream_{}", _filepath.GetFilepathFromTop()));
    AddMemoryCount(_data.size(), _name);
}

std::shared_ptr<const std::wstring> NStream::GetWideText()
{
    if (_wide_text)
        return _wide_text;
    auto text = std::make_shared<const std::wstring>(NHelper::s2ws(_data));
    _wide_text = text;
    // A stream that was never set has no name to count under.
    if (!_name.empty()) {
        _wide_counted = text->size();
        _wide_is_counted = true;
        AddMemoryCount(_wide_counted, _name + kWideSuffix);
    }
    return text;
}

size_t NStream::FirstInvalidUtf8()
{
    if (!_first_invalid)
        _first_invalid = Utf8::FirstInvalid(_data);
    return *_first_invalid;
}

std::wstring NStream::TextCheckOf(std::wstring_view text)
{
    return NHelper::s2ws(CoreUtility::Fnv1a64Hex(NHelper::ws2s(text)));
}

const std::wstring& NStream::GetTextCheck()
{
    if (!_text_check)
        _text_check = TextCheckOf(*GetWideText());
    return *_text_check;
}

void NStream::Clear()
{
    if (!_name.empty()) {
        RemoveMemoryCount(_data.size(), _name);
        if (_wide_is_counted)
            RemoveMemoryCount(_wide_counted, _name + kWideSuffix);
    }
    // Only the stream's own reference goes: a holder of the wide text keeps it intact, and the next
    // GetWideText converts the new bytes.
    _wide_text.reset();
    _first_invalid.reset();
    _text_check.reset();
    _wide_is_counted = false;
    _wide_counted = 0;
    _name.clear();
    _data.clear();
}

std::shared_ptr<NStream> MakeStream(const NFilepath& filepath, std::string&& data, const std::wstring& source)
{
    auto stream = std::make_shared<NStream>();
    stream->Set(std::move(data), filepath);
    stream->_source = source;
    return stream;
}

}  // namespace zav
