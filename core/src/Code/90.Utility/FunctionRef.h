// A non-owning reference to a callable, for callbacks used only while the call that takes them
// runs: unlike std::function it never allocates, which matters on a per-draw path.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace zav {

template <typename Signature>
class FunctionRef;

template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
public:
    // The callable must outlive every call through this reference.
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
                                                      std::is_invocable_r_v<R, F&, Args...>>>
    FunctionRef(F&& callable) noexcept  // NOLINT: converts implicitly, as std::function does
        : _callable(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          _call([](void* target, Args... args) -> R {
              return std::invoke(*static_cast<std::remove_reference_t<F>*>(target), std::forward<Args>(args)...);
          })
    {
    }

    R operator()(Args... args) const { return _call(_callable, std::forward<Args>(args)...); }

private:
    void* _callable;
    R (*_call)(void*, Args...);
};

}  // namespace zav
