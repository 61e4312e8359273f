#pragma once

// A value that copies share until one of them changes it: for large tables that are built at a load and only
// read afterwards, so that copying what holds them (a save state, a replay) does not copy them.

#include <cstddef>
#include <memory>
#include <utility>

namespace quillon {

template <class T>
class CopyOnWrite {
public:
    CopyOnWrite()
        : m_value(std::make_shared<T>())
    {
    }
    CopyOnWrite(T value)
        : m_value(std::make_shared<T>(std::move(value)))
    {
    }
    // No moves: a moved-from holder would hold nothing, and copying the pointer is cheap.
    CopyOnWrite(CopyOnWrite const&) = default;
    CopyOnWrite& operator=(CopyOnWrite const&) = default;

    operator T const&() const { return *m_value; }
    T const* operator->() const { return m_value.get(); }
    // The value to change, first made this holder's own when another shares it.
    T& edit()
    {
        if (m_value.use_count() > 1)
            m_value = std::make_shared<T>(std::as_const(*m_value));
        return *m_value;
    }

    // Map access: reads share, writes edit.
    auto find(auto const& key) const { return std::as_const(*m_value).find(key); }
    auto end() const { return std::as_const(*m_value).end(); }
    bool contains(auto const& key) const { return m_value->contains(key); }
    std::size_t size() const { return m_value->size(); }
    decltype(auto) operator[](auto const& key) { return edit()[key]; }
    std::size_t erase(auto const& key) { return edit().erase(key); }

    friend bool operator==(CopyOnWrite const& a, CopyOnWrite const& b)
    {
        return a.m_value == b.m_value || *a.m_value == *b.m_value;
    }

private:
    std::shared_ptr<T> m_value;
};

} // namespace quillon
