// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <cstdint>
#include <initializer_list>

// A set of a small enumeration as a bit mask: cheap to copy and always iterated in declaration order.
template<typename E>
class EnumSet
{
public:
    EnumSet() = default;
    EnumSet(std::initializer_list<E> values)
    {
        for (E v : values)
            insert(v);
    }
    template<typename Range>
    static EnumSet fromRange(const Range &values)
    {
        EnumSet s;
        for (E v : values)
            s.insert(v);
        return s;
    }

    bool contains(E v) const { return m_bits & bit(v); }
    void insert(E v) { m_bits |= bit(v); }
    void remove(E v) { m_bits &= ~bit(v); }
    bool isEmpty() const { return m_bits == 0; }
    int size() const { return __builtin_popcount(m_bits); }
    EnumSet united(E v) const
    {
        EnumSet s = *this;
        s.insert(v);
        return s;
    }
    EnumSet without(E v) const
    {
        EnumSet s = *this;
        s.remove(v);
        return s;
    }
    // Members in declaration order, taken from the given canonical list.
    QList<E> toList(const QList<E> &canonical) const
    {
        QList<E> l;
        for (E v : canonical)
            if (contains(v))
                l.append(v);
        return l;
    }
    bool operator==(const EnumSet &) const = default;

private:
    static std::uint32_t bit(E v) { return std::uint32_t(1) << static_cast<unsigned>(v); }
    std::uint32_t m_bits = 0;
};
