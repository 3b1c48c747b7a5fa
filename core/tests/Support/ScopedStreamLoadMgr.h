// The stream loader singleton for one test, initialised on given folders.
#pragma once

#include <string>

namespace zav {
class CStreamLoadMgr;
}

namespace zav::Testing {

// Creates the stream loader singleton (one worker) and runs Init on the given folders; destroys it
// when it goes.
class ScopedStreamLoadMgr {
public:
    ScopedStreamLoadMgr(const std::wstring& readDirectory, const std::wstring& writeDirectory);
    ~ScopedStreamLoadMgr();
    ScopedStreamLoadMgr(const ScopedStreamLoadMgr&) = delete;
    ScopedStreamLoadMgr& operator=(const ScopedStreamLoadMgr&) = delete;

    bool Initialised() const { return _initialised; }
    CStreamLoadMgr& Get() const;

private:
    bool _initialised = false;
};

}  // namespace zav::Testing
