#pragma once
// Byte buffers and little-endian stores for the .xls record writer.
#include <QStringView>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kel::xls
{

static_assert(std::endian::native == std::endian::little, "the record writer stores host integers as is");

inline void put8(uint8_t* p, unsigned v)
{
    *p = uint8_t(v);
}
inline void put16(uint8_t* p, unsigned v)
{
    const uint16_t x = uint16_t(v);
    std::memcpy(p, &x, 2);
}
inline void put32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
inline void putF64(uint8_t* p, double v)
{
    std::memcpy(p, &v, 8);
}
inline uint32_t get32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A growable byte buffer: grow(n) hands out n bytes at the end to be filled in place.
class Bytes
{
public:
    Bytes() = default;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    Bytes(Bytes&& o) noexcept : m_data(o.m_data), m_size(o.m_size), m_capacity(o.m_capacity)
    {
        o.m_data = nullptr;
        o.m_size = o.m_capacity = 0;
    }
    ~Bytes() { std::free(m_data); }

    uint8_t* grow(size_t n)
    {
        if (m_size + n > m_capacity) reserve(m_size + n);
        uint8_t* p = m_data + m_size;
        m_size += n;
        return p;
    }
    void append(const void* src, size_t n)
    {
        if (n) std::memcpy(grow(n), src, n);
    }
    void reserve(size_t needed)
    {
        if (needed <= m_capacity) return;
        size_t cap = m_capacity ? m_capacity : 4096;
        while (cap < needed)
            cap *= 2;
        auto* p = static_cast<uint8_t*>(std::realloc(m_data, cap));
        if (!p) throw std::bad_alloc();
        m_data = p;
        m_capacity = cap;
    }
    void clear() { m_size = 0; }
    void release()
    {
        std::free(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

    // Starts a record whose length is not known yet; finish it with endRecord(start).
    size_t beginRecord(uint16_t type)
    {
        const size_t start = m_size;
        uint8_t* p = grow(4);
        put16(p, type);
        put16(p + 2, 0);
        return start;
    }
    void endRecord(size_t start) { put16(m_data + start + 2, unsigned(m_size - start - 4)); }
    // A record of known length; returns where its data goes.
    uint8_t* record(uint16_t type, unsigned length)
    {
        uint8_t* p = grow(4 + length);
        put16(p, type);
        put16(p + 2, length);
        return p + 4;
    }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// True when every character fits in one byte (stored "compressed" as Latin-1).
inline bool isLatin1(const char16_t* s, size_t n)
{
    char16_t any = 0;
    for (size_t i = 0; i < n; ++i)
        any |= s[i];
    return any < 0x100;
}

// Stores characters either as bytes (Latin-1) or as UTF-16LE.
inline uint8_t* putChars(uint8_t* p, const char16_t* s, size_t n, bool wide)
{
    if (wide) {
        std::memcpy(p, s, n * 2);
        return p + n * 2;
    }
    for (size_t i = 0; i < n; ++i)
        p[i] = uint8_t(s[i]);
    return p + n;
}

// XLUnicodeString (2-byte count) or ShortXLUnicodeString (1-byte count): count, flags, characters.
inline size_t unicodeStringSize(QStringView s, int countBytes)
{
    const auto* c = reinterpret_cast<const char16_t*>(s.utf16());
    const size_t n = size_t(s.size());
    return size_t(countBytes) + 1 + (isLatin1(c, n) ? n : 2 * n);
}
inline uint8_t* putUnicodeString(uint8_t* p, QStringView s, int countBytes)
{
    const auto* c = reinterpret_cast<const char16_t*>(s.utf16());
    const size_t n = size_t(s.size());
    const bool wide = !isLatin1(c, n);
    if (countBytes == 1)
        put8(p, unsigned(n));
    else
        put16(p, unsigned(n));
    p += countBytes;
    put8(p++, wide ? 1 : 0);
    return putChars(p, c, n, wide);
}

} // namespace kel::xls
