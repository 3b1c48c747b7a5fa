/*
 * Keeps every message box in one list guarded by a mutex, which the readers take too, so boxes may
 * come from other threads while a test counts them.
 */
#include "Support/RecordingApp.h"

#include <algorithm>

namespace zav::Testing {

std::vector<RecordingApp::Box> RecordingApp::Boxes() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _boxes;
}

size_t RecordingApp::CountOf(BoxKind kind) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<size_t>(
        std::count_if(_boxes.begin(), _boxes.end(), [kind](const Box& box) { return box.kind == kind; }));
}

void RecordingApp::ShowNativeMessageBox(const std::string& text, const std::string& title)
{
    Record(BoxKind::info, text, title);
}

bool RecordingApp::ShowNativeMessageBoxError(const std::string& text)
{
    // The hook runs before Record takes the lock, so a box raised inside it cannot deadlock and
    // lands in the list ahead of this one.
    if (insideErrorBox)
        insideErrorBox();
    Record(BoxKind::error, text, {});
    return errorBoxAnswer.load();
}

void RecordingApp::ShowNativeMessageBoxFatal(const std::string& text) { Record(BoxKind::fatal, text, {}); }

void RecordingApp::Record(BoxKind kind, const std::string& text, const std::string& title)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _boxes.push_back({kind, text, title});
}

}  // namespace zav::Testing
