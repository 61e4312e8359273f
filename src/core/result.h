#pragma once

// The project's own result type: the part of std::expected<T, E> that the code
// uses, written so that it builds with both g++ 12 and clang 14 (whose
// libstdc++ 12 <expected> it cannot use). Errors are human-readable strings.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillon {

namespace result_detail {

// A misused accessor is a fault in the caller, checked in every build: reading
// on would hand out an empty error or another alternative's bytes.
template <typename E>
[[noreturn, gnu::cold, gnu::noinline]] void misused(char const* accessor, E const* error)
{
    if constexpr (std::is_convertible_v<E const&, std::string_view>) {
        if (error) {
            std::string_view const text = *error;
            std::fprintf(stderr, "Result::%s called on an error: %.*s\n", accessor, static_cast<int>(text.size()),
                         text.data());
            std::abort();
        }
    }
    if (error)
        std::fprintf(stderr, "Result::%s called on an error\n", accessor);
    else
        std::fprintf(stderr, "Result::%s called on a success, which holds no error\n", accessor);
    std::abort();
}

} // namespace result_detail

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
        expect_value("value()");
        return *std::get_if<0>(&m_data);
    }
    T const& value() const&
    {
        expect_value("value()");
        return *std::get_if<0>(&m_data);
    }
    // From a temporary, by value: `for (auto v : *read_table(rom))` keeps the
    // table alive for the loop, where a reference into the temporary would
    // dangle once the range expression ends.
    T value() &&
    {
        expect_value("value()");
        return std::move(*std::get_if<0>(&m_data));
    }
    T& operator*() &
    {
        expect_value("operator*");
        return *std::get_if<0>(&m_data);
    }
    T const& operator*() const&
    {
        expect_value("operator*");
        return *std::get_if<0>(&m_data);
    }
    T operator*() &&
    {
        expect_value("operator*");
        return std::move(*std::get_if<0>(&m_data));
    }
    T* operator->()
    {
        expect_value("operator->");
        return std::get_if<0>(&m_data);
    }
    T const* operator->() const
    {
        expect_value("operator->");
        return std::get_if<0>(&m_data);
    }

    E& error() &
    {
        expect_error();
        return *std::get_if<1>(&m_data);
    }
    E const& error() const&
    {
        expect_error();
        return *std::get_if<1>(&m_data);
    }
    E error() &&
    {
        expect_error();
        return std::move(*std::get_if<1>(&m_data));
    }

    template <typename U>
    T value_or(U&& fallback) const&
    {
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    void expect_value(char const* accessor) const
    {
        if (!has_value()) [[unlikely]]
            result_detail::misused(accessor, std::get_if<1>(&m_data));
    }
    void expect_error() const
    {
        if (has_value()) [[unlikely]]
            result_detail::misused<E>("error()", nullptr);
    }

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
    void value() const { expect_value("value()"); }
    void operator*() const { expect_value("operator*"); }

    E& error() &
    {
        expect_error();
        return m_error;
    }
    E const& error() const&
    {
        expect_error();
        return m_error;
    }
    E error() &&
    {
        expect_error();
        return std::move(m_error);
    }

private:
    void expect_value(char const* accessor) const
    {
        if (m_failed) [[unlikely]]
            result_detail::misused(accessor, &m_error);
    }
    void expect_error() const
    {
        if (!m_failed) [[unlikely]]
            result_detail::misused<E>("error()", nullptr);
    }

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
