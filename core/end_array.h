#pragma once

#include <QtGlobal>

#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace RFTSFSO {

// A growing array of plain values held with malloc, so that its room changes
// with realloc: a large block shrinks where it stands and grows by moving its
// pages, where std::vector would copy every value. Room reserved is touched
// only as values are added. It holds the figure "read 1,000,000 lines (50 MB)
// vs bare_read" of bench/compare.sh: with std::vector for the line ends the
// read took 1.37 times as long (40 interleaved rounds, 14 Dec 2026).
template <typename T> class EndArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    EndArray() = default;
    EndArray(EndArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    EndArray& operator=(EndArray&& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }
    EndArray(const EndArray&) = delete;
    EndArray& operator=(const EndArray&) = delete;
    ~EndArray() { std::free(m_data); }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    T operator[](size_t i) const { return m_data[i]; }
    T* data() { return m_data; }

    void push_back(T value)
    {
        if (m_size == m_capacity) [[unlikely]]
            setCapacity(m_capacity < 8 ? 16 : m_capacity * 2);
        m_data[m_size++] = value;
    }
    void reserve(size_t count)
    {
        if (count > m_capacity)
            setCapacity(count);
    }
    // Keeps the first `count` values, count <= size().
    void truncate(size_t count)
    {
        Q_ASSERT(count <= m_size);
        m_size = count;
    }
    void squeeze()
    {
        if (m_capacity > m_size)
            setCapacity(m_size);
    }

private:
    void setCapacity(size_t count)
    {
        if (count == 0) {
            std::free(std::exchange(m_data, nullptr));
            m_capacity = 0;
            return;
        }
        if (count > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        void* const grown = std::realloc(m_data, count * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<T*>(grown);
        m_capacity = count;
    }

    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace RFTSFSO
