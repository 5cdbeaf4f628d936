#pragma once
// The shared string table of an .xls workbook: every distinct cell text once, cells refer to it by index.
#include "export/core/XlsBytes.h"

#include <vector>

namespace kel::xls
{

class StringTable
{
public:
    // Index of the text, adding it when new.
    uint32_t add(const char16_t* s, uint32_t n);
    // True when entry `index` holds exactly these characters (a cheap check for repeated texts).
    bool equals(uint32_t index, const char16_t* s, uint32_t n) const
    {
        const Entry& e = m_entries[index];
        return e.length == n && std::memcmp(m_chars.data() + e.offset, s, size_t(n) * 2) == 0;
    }
    uint32_t size() const { return uint32_t(m_entries.size()); }

    // Appends the SST record (continued in CONTINUE records past 8,224 bytes) and its EXTSST index.
    // `out` must start at stream position 0 of the workbook stream, as the index holds positions.
    void write(Bytes& out, uint32_t references) const;

private:
    struct Entry {
        size_t offset; // into m_chars
        uint32_t length;
        bool wide;
        uint64_t hash;
    };
    static uint64_t hashOf(const char16_t* s, uint32_t n);
    void rehash(size_t count);

    std::vector<char16_t> m_chars;
    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_slots; // entry index + 1; 0 is a free slot
    size_t m_mask = 0;
};

} // namespace kel::xls
