#pragma once

// A small value that holds the state of one type its holder does not know:
// the engine stores it (an enemy slot, a combat or ambient object) and only
// the content that owns the state type reads and writes it. A tag records
// whose state it holds, so another type's state is reached only through
// `find`, which answers null, never by reading its bytes as one's own. It
// copies and compares as a plain value, so a copied game keeps every state.
//
// Why not a std::variant of every state: the engine would have to name every
// content type, and content links the engine, not the other way round. Why
// not a pool per type: a game copy would copy containers instead of a few
// bytes a slot.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace quillon {

namespace tagged_state_detail {

// One per state type; its address is the tag.
struct Kind {
    bool (*equal)(void const*, void const*);
};

template <class S>
inline constexpr Kind KIND { [](void const* a, void const* b) {
    return *static_cast<S const*>(a) == *static_cast<S const*>(b);
} };

} // namespace tagged_state_detail

inline constexpr std::size_t TAGGED_STATE_ALIGN = 8;

template <class S, std::size_t SIZE>
concept FitsTaggedState = std::is_trivially_copyable_v<S> && std::equality_comparable<S> && sizeof(S) <= SIZE
    && alignof(S) <= TAGGED_STATE_ALIGN;

template <std::size_t SIZE>
class TaggedState {
public:
    // The owner's state. A holder of no state or of another type's starts
    // this type's all zero, as every instance starts.
    template <class S>
    requires FitsTaggedState<S, SIZE> S& as()
    {
        if (!holds<S>()) [[unlikely]]
            return start_zero<S>();
        return *place<S>();
    }

    // The owner's state to read: all zero while it holds none of this type.
    template <class S>
    requires FitsTaggedState<S, SIZE> S const& read() const
    {
        if (holds<S>()) [[likely]]
            return *std::launder(reinterpret_cast<S const*>(m_bytes.data()));
        return zero<S>();
    }

    // Anyone's question: the state when it is of this type, null otherwise.
    template <class S>
    requires FitsTaggedState<S, SIZE> S const* find() const
    {
        return holds<S>() ? std::launder(reinterpret_cast<S const*>(m_bytes.data())) : nullptr;
    }

    template <class S>
    requires FitsTaggedState<S, SIZE> S* find() { return holds<S>() ? place<S>() : nullptr; }

    // Replaces whatever it held.
    template <class S>
    requires FitsTaggedState<S, SIZE> S& start(S const& initial)
    {
        m_kind = &tagged_state_detail::KIND<S>;
        return *::new (static_cast<void*>(m_bytes.data())) S(initial);
    }

    template <class S>
    bool holds() const
    {
        return m_kind == &tagged_state_detail::KIND<S>;
    }
    bool empty() const { return m_kind == nullptr; }
    void clear() { m_kind = nullptr; }

    bool operator==(TaggedState const& other) const
    {
        if (m_kind != other.m_kind)
            return false;
        return m_kind == nullptr || m_kind->equal(m_bytes.data(), other.m_bytes.data());
    }

private:
    template <class S>
    [[gnu::noinline]] static S const& zero()
    {
        static S const zero = [] {
            S s;
            std::memset(static_cast<void*>(&s), 0, sizeof s);
            return s;
        }();
        return zero;
    }

    template <class S>
    [[gnu::noinline]] S& start_zero()
    {
        m_kind = &tagged_state_detail::KIND<S>;
        auto* s = ::new (static_cast<void*>(m_bytes.data())) S;
        std::memset(static_cast<void*>(s), 0, sizeof(S));
        return *s;
    }

    template <class S>
    S* place()
    {
        return std::launder(reinterpret_cast<S*>(m_bytes.data()));
    }

    tagged_state_detail::Kind const* m_kind = nullptr;
    alignas(TAGGED_STATE_ALIGN) std::array<std::byte, SIZE> m_bytes {};
};

} // namespace quillon
