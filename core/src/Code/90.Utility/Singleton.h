// One process-wide instance per manager type, with one lock per type.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <utility>

#include "Platform/Console.h"
#include "Platform/Os.h"

namespace zav::CoreUtility {

template <typename T>
class Singleton {
public:
    template <typename... Args>
    static T& Create(Args&&... args)
    {
        return CreateDerived<T>(std::forward<Args>(args)...);
    }

    // Create with an instance of a class derived from T, so tests can stand in a double for a
    // manager with virtual operations.
    template <typename U, typename... Args>
    static U& CreateDerived(Args&&... args)
    {
        (void)&_exitDeleter;
        std::lock_guard<std::mutex> lock(_instanceMutex);
        if (_instance.load()) {
            Console::Error{} << "!_instance" << " file:" << __FILE__ << " line:" << __LINE__;
            Os::BreakIfDebuggerPresent(false);
        }
        U* created = new U(std::forward<Args>(args)...);
        T* older = _instance.exchange(created);
        delete older;
        return *created;
    }

    static T& GetInstance()
    {
        // Managers are asked for on every draw; the lock would guard only this load, since the
        // reference handed out outlives it either way.
        if (T* instance = _instance.load(std::memory_order_acquire))
            return *instance;
        {
            std::lock_guard<std::mutex> lock(_instanceMutex);
            if (T* instance = _instance.load())
                return *instance;
            Console::Error{} << "false" << " file:" << __FILE__ << " line:" << __LINE__ << " "
                             << TypeName();
            Os::BreakIfDebuggerPresent(false);
        }
        // There is no instance to hand back; the crash handler reports the abort.
        std::abort();
    }

    static bool Exists() { return _ready.load() && _instance.load() != nullptr; }

    static T& Recreate()
    {
        (void)&_exitDeleter;
        std::lock_guard<std::mutex> lock(_instanceMutex);
        if (!_instance.load()) {
            Console::Error{} << "_instance" << " file:" << __FILE__ << " line:" << __LINE__;
            Os::BreakIfDebuggerPresent(false);
        }
        _ready.store(false);
        T* created = new T();
        T* older = _instance.exchange(created);
        delete older;
        _ready.store(true);
        return *created;
    }

    static void Destroy()
    {
        std::lock_guard<std::mutex> lock(_instanceMutex);
        delete _instance.exchange(nullptr);
    }

    // "class " and the demangled name, as run-time type information spells it.
    static std::string TypeName()
    {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> demangled(
            abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
        return std::string("class ") + (status == 0 && demangled ? demangled.get() : typeid(T).name());
    }

protected:
    Singleton() = default;

private:
    // Deletes the instance still held at process exit.
    struct ExitDeleter {
        ~ExitDeleter() { delete _instance.exchange(nullptr); }
    };

    static inline std::atomic<T*> _instance{nullptr};
    static inline std::mutex _instanceMutex;
    static inline std::atomic<bool> _ready{true};
    static inline ExitDeleter _exitDeleter;
};

}  // namespace zav::CoreUtility
