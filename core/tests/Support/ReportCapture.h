// Failed checks and log entries while it lives. A check place reports its first failure in the
// shell's error box and later ones in the log, so both are searched.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Code/00.Core/Core.h"
#include "Support/CheckCapture.h"
#include "Support/RecordingApp.h"

namespace zav::Testing {

class ReportCapture : public CheckCapture {
public:
    ReportCapture() : _boxesBefore(App() ? App()->Boxes().size() : 0) {}

    std::string Text() const
    {
        std::string text = CheckCapture::Text();
        if (const RecordingApp* app = App()) {
            const auto boxes = app->Boxes();
            for (size_t i = _boxesBefore; i < boxes.size(); ++i)
                text += boxes[i].text;
        }
        return text;
    }
    int Count(std::string_view needle) const
    {
        const std::string text = Text();
        int count = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
            ++count;
        return count;
    }

private:
    static const RecordingApp* App()
    {
        return CoreMgr::Exists() ? dynamic_cast<const RecordingApp*>(CoreMgr::GetInstance().GetApp()) : nullptr;
    }
    size_t _boxesBefore;
};

}  // namespace zav::Testing
