#pragma once

// The project's own result type: the part of std::expected<T, E> that the code
// uses, written so that it builds with both g++ 12 and clang 14 (whose
// libstdc++ 12 <expected> it cannot use). Errors are human-readable strings.

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillon {

template <typename E>
class Unexpected {
public:
    explicit Unexpected(E error)
        : m_error(std::move(error))
    {
    }
    E const& error() const& { return m_error; }
    E& error() & { return m_error; }
    // By value: a reference would outlive the temporary it points into.
    E error() && { return std::move(m_error); }

private:
    E m_error;
};

template <typename E>
Unexpected(E) -> Unexpected<E>;

// Shorthand for the usual case: fail with a message.
inline Unexpected<std::string> fail(std::string message) { return Unexpected<std::string>(std::move(message)); }

template <typename T, typename E = std::string>
class [[nodiscard]] Expected {
public:
    using value_type = T;
    using error_type = E;

    Expected() requires std::is_default_constructible_v<T> : m_data(std::in_place_index<0>) { }
    template <typename U = T>
    requires std::is_constructible_v<T, U&&> &&(!std::is_same_v<std::remove_cvref_t<U>, Expected>)&&(
        !std::is_same_v<std::remove_cvref_t<U>, Unexpected<E>>)Expected(U&& value)
        : m_data(std::in_place_index<0>, std::forward<U>(value))
    {
    }
    template <typename G>
    requires std::is_constructible_v<E, G const&> Expected(Unexpected<G> const& error)
        : m_data(std::in_place_index<1>, error.error())
    {
    }
    template <typename G>
    requires std::is_constructible_v<E, G&&> Expected(Unexpected<G>&& error)
        : m_data(std::in_place_index<1>, std::move(error).error())
    {
    }

    bool has_value() const { return m_data.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() &
    {
        assert(has_value());
        return std::get<0>(m_data);
    }
    T const& value() const&
    {
        assert(has_value());
        return std::get<0>(m_data);
    }
    // From a temporary, by value: `for (auto v : *read_table(rom))` keeps the
    // table alive for the loop, where a reference into the temporary would
    // dangle once the range expression ends.
    T value() &&
    {
        assert(has_value());
        return std::get<0>(std::move(m_data));
    }
    T& operator*() & { return value(); }
    T const& operator*() const& { return value(); }
    T operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    T const* operator->() const { return &value(); }

    E& error() &
    {
        assert(!has_value());
        return std::get<1>(m_data);
    }
    E const& error() const&
    {
        assert(!has_value());
        return std::get<1>(m_data);
    }
    E error() &&
    {
        assert(!has_value());
        return std::get<1>(std::move(m_data));
    }

    template <typename U>
    T value_or(U&& fallback) const&
    {
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> m_data;
};

template <typename E>
class [[nodiscard]] Expected<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Expected() = default;
    template <typename G>
    requires std::is_constructible_v<E, G const&> Expected(Unexpected<G> const& error)
        : m_error(error.error())
        , m_failed(true)
    {
    }
    template <typename G>
    requires std::is_constructible_v<E, G&&> Expected(Unexpected<G>&& error)
        : m_error(std::move(error).error())
        , m_failed(true)
    {
    }

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    void value() const { assert(has_value()); }
    void operator*() const { }

    E& error() &
    {
        assert(m_failed);
        return m_error;
    }
    E const& error() const&
    {
        assert(m_failed);
        return m_error;
    }
    E error() &&
    {
        assert(m_failed);
        return std::move(m_error);
    }

private:
    E m_error {};
    bool m_failed = false;
};

// The project's error-carrying result: a value or a one-line message.
template <typename T>
using Result = Expected<T, std::string>;

} // namespace quillon

// Passes the first error up unchanged; otherwise yields the value.
// Usage: auto word = TRY(read_word(rom, p)); also works on Result<void>.
// Not inside the braces of an aggregate after a member that owns memory: a
// return from there skips destroying the members already built (g++ and clang
// both), so read such members into locals and move them in afterwards.
#define TRY(expression)                                                                                                \
    ({                                                                                                                 \
        auto _quillon_try = (expression);                                                                              \
        if (!_quillon_try.has_value())                                                                                 \
            return ::quillon::Unexpected<std::string>(std::move(_quillon_try).error());                                \
        std::move(_quillon_try).value();                                                                               \
    })
