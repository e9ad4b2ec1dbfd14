#pragma once
// The vector, box and array types the geometry additions are written against.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>

// A point or direction in double precision. The three values are contiguous, so Data() can be handed to
// OpenGL and GLU as a double[3].
class IwVector3d
{
public:
    constexpr IwVector3d() = default;
    constexpr IwVector3d(double x, double y, double z) : m_v{x, y, z} {}

    double x() const { return m_v[0]; }
    double y() const { return m_v[1]; }
    double z() const { return m_v[2]; }
    double operator[](std::size_t i) const { return m_v[i]; }
    double& operator[](std::size_t i) { return m_v[i]; }
    const double* Data() const { return m_v.data(); }
    double* Data() { return m_v.data(); }

    IwVector3d operator+(const IwVector3d& o) const { return {x() + o.x(), y() + o.y(), z() + o.z()}; }
    IwVector3d operator-(const IwVector3d& o) const { return {x() - o.x(), y() - o.y(), z() - o.z()}; }
    IwVector3d operator*(double s) const { return {x() * s, y() * s, z() * s}; }
    double Dot(const IwVector3d& o) const { return x() * o.x() + y() * o.y() + z() * o.z(); }
    IwVector3d Cross(const IwVector3d& o) const
    {
        return {y() * o.z() - z() * o.y(), z() * o.x() - x() * o.z(), x() * o.y() - y() * o.x()};
    }
    double Length() const { return std::sqrt(Dot(*this)); }
    double DistanceBetween(const IwVector3d& o) const { return (*this - o).Length(); }
    bool IsFinite() const { return std::isfinite(x()) && std::isfinite(y()) && std::isfinite(z()); }
    // The unit vector along this one; false (and this one unchanged) for a zero or non-finite vector.
    bool Unitize()
    {
        const double len = Length();
        if (!(len > 0) || !std::isfinite(len))
            return false;
        *this = *this * (1.0 / len);
        return true;
    }

private:
    std::array<double, 3> m_v{};
};
static_assert(sizeof(IwVector3d) == 3 * sizeof(double));

// A colour or light-weight vector in single precision, contiguous like IwVector3d.
class IwVector3f
{
public:
    constexpr IwVector3f() = default;
    constexpr IwVector3f(float x, float y, float z) : m_v{x, y, z} {}
    float operator[](std::size_t i) const { return m_v[i]; }
    const float* Data() const { return m_v.data(); }

private:
    std::array<float, 3> m_v{};
};
static_assert(sizeof(IwVector3f) == 3 * sizeof(float));

// An axis-aligned box; empty until the first point is added.
class IwExtent3d
{
public:
    void Add(const IwVector3d& p)
    {
        for (std::size_t i = 0; i < 3; ++i) {
            m_min[i] = std::min(m_min[i], p[i]);
            m_max[i] = std::max(m_max[i], p[i]);
        }
    }
    bool IsEmpty() const { return m_min[0] > m_max[0]; }
    const IwVector3d& Min() const { return m_min; }
    const IwVector3d& Max() const { return m_max; }
    // Grown by d on every side.
    IwExtent3d Expanded(double d) const
    {
        IwExtent3d e = *this;
        for (std::size_t i = 0; i < 3; ++i) {
            e.m_min[i] -= d;
            e.m_max[i] += d;
        }
        return e;
    }
    bool Intersects(const IwExtent3d& o) const
    {
        if (IsEmpty() || o.IsEmpty())
            return false;
        for (std::size_t i = 0; i < 3; ++i)
            if (m_max[i] < o.m_min[i] || o.m_max[i] < m_min[i])
                return false;
        return true;
    }

private:
    static constexpr double kBig = std::numeric_limits<double>::max();
    IwVector3d m_min{kBig, kBig, kBig};
    IwVector3d m_max{-kBig, -kBig, -kBig};
};

// Type numbers by which the layer's objects answer "what are you" and "are you a kind of".
enum IwTypeNumber : int
{
    IW_GENERIC_ARRAY = 11001,
    IW_VERT_GL_DATA_ARRAY = 12040,
};

// An array with room for N elements inside the object, so that the usual small counts need no heap block. A larger
// need moves the elements to a heap block whose capacity doubles from 16 until it suffices. Elements move only
// when the array grows: callers that hand element addresses to others size it first.
template <typename T, std::size_t N>
class IwSArray
{
public:
    IwSArray() = default;
    IwSArray(const IwSArray&) = delete;
    IwSArray& operator=(const IwSArray&) = delete;

    std::size_t GetSize() const { return m_size; }
    std::size_t Capacity() const { return m_heap ? m_heapCapacity : N; }
    T* Data() { return m_heap ? m_heap.get() : m_inline.data(); }
    const T* Data() const { return m_heap ? m_heap.get() : m_inline.data(); }
    T& operator[](std::size_t i) { return Data()[i]; }
    const T& operator[](std::size_t i) const { return Data()[i]; }

    // Sets the element count, keeping the first elements; new elements are value-initialised. False when the
    // memory cannot be had (the array is then unchanged).
    bool ReSize(std::size_t count)
    {
        if (count > Capacity()) {
            std::size_t capacity = 16;
            while (capacity < count) {
                if (capacity > std::numeric_limits<std::size_t>::max() / 2 / sizeof(T))
                    return false;
                capacity *= 2;
            }
            std::unique_ptr<T[]> grown(new (std::nothrow) T[capacity]());
            if (!grown)
                return false;
            std::copy(Data(), Data() + m_size, grown.get());
            m_heap = std::move(grown);
            m_heapCapacity = capacity;
        }
        std::fill(Data() + std::min(m_size, count), Data() + count, T());
        m_size = count;
        return true;
    }
    bool Add(const T& value)
    {
        if (!ReSize(m_size + 1))
            return false;
        Data()[m_size - 1] = value;
        return true;
    }
    void RemoveAll() { m_size = 0; }

    int GetTypeNumber() const { return m_typeNumber; }
    void SetTypeNumber(int typeNumber) { m_typeNumber = typeNumber; }
    // Every such array is also a generic array.
    bool IsKindOf(int typeNumber) const { return typeNumber == m_typeNumber || typeNumber == IW_GENERIC_ARRAY; }

private:
    std::array<T, N> m_inline{};
    std::unique_ptr<T[]> m_heap;
    std::size_t m_heapCapacity = 0;
    std::size_t m_size = 0;
    int m_typeNumber = IW_GENERIC_ARRAY;
};
