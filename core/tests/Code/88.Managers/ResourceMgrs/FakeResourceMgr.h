// A resource and its manager for the resource-manager tests: the resource fails to load the content
// "bad", and the content "size:N" makes it count N bytes in the memory budget while it lives.
#pragma once

#include <atomic>
#include <charconv>
#include <memory>
#include <set>
#include <string>

#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrAbstract.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/90.Utility/Singleton.h"

namespace zav::Testing {

struct FakeRes {
    static inline std::atomic<int> loads{0};

    FakeRes() = default;
    FakeRes(const FakeRes&) = delete;
    FakeRes& operator=(const FakeRes&) = delete;
    ~FakeRes()
    {
        if (!name.empty())
            RemoveMemoryCount(size, name);
    }

    bool loadFromStream(const std::shared_ptr<NStream>& stream)
    {
        ++loads;
        content = stream->GetData();
        if (content == "bad")
            return false;
        if (content.rfind("size:", 0) == 0) {
            uint64_t bytes = 0;
            std::from_chars(content.data() + 5, content.data() + content.size(), bytes);
            Count(bytes);
        }
        return true;
    }

    void Count(uint64_t bytes)
    {
        size = bytes;
        name = create_unique_resource_name(L"Fake_");
        AddMemoryCount(size, name);
    }

    std::string content;
    uint64_t size = 0;
    std::wstring name;
};

class FakeMgr : public CResourceMgrAbstract<FakeMgr, FakeRes>, public CoreUtility::Singleton<FakeMgr> {
public:
    FakeMgr() : CResourceMgrAbstract(ReleaseSlot::fonts) {}
    const std::set<std::wstring>& GetSupportedExtensions() override { return ResourceExtensions::Fonts(); }
};

}  // namespace zav::Testing
