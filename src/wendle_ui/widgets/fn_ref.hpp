#pragma once
// A borrowed callable: what the overlays take for the content they draw, so
// a caller's lambda is neither copied nor allocated, and the overlays'
// bodies stay out of the headers.

#include <memory>
#include <type_traits>
#include <utility>

namespace wendle_ui::widgets {

template<typename Signature> class FnRef;

template<typename R, typename... Args> class FnRef<R(Args...)> {
public:
    /// Refers to `f`, which must outlive the call it is passed to.
    template<typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FnRef> && std::is_invocable_r_v<R, F&, Args...>)
        FnRef(F&& f) // NOLINT(google-explicit-constructor): stands in for the callable it refers to
        : m_object(const_cast<void*>(static_cast<void const*>(std::addressof(f))))
        , m_call([](void* o, Args... args) -> R {
            return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(args)...);
        })
    {
    }
    R operator()(Args... args) const { return m_call(m_object, std::forward<Args>(args)...); }

private:
    void* m_object;
    R (*m_call)(void*, Args...);
};

} // namespace wendle_ui::widgets
