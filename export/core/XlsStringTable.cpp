/*
 * Gives equal texts one index and writes them out as the SST record. The characters sit back to
 * back in one array, entries hold offset, length and hash, and an open-addressing slot table finds
 * an entry by its hash. Entries are only appended, so an index stays valid as the tables grow and
 * is also the text's position in the written record.
 */
#include "export/core/XlsStringTable.h"

#include <algorithm>

namespace kel::xls
{

namespace
{
constexpr uint16_t kSst = 0x00FC;
constexpr uint16_t kContinue = 0x003C;
constexpr uint16_t kExtSst = 0x00FF;
constexpr size_t kMaxRecordData = 8224;

inline uint64_t mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}
} // namespace

// Takes the text 8 bytes at a time, then the 0 to 7 bytes left over. The byte count goes into the
// seed, so texts differing only in trailing zero characters start from different values.
uint64_t StringTable::hashOf(const char16_t* s, uint32_t n)
{
    const auto* p = reinterpret_cast<const uint8_t*>(s);
    size_t bytes = size_t(n) * 2;
    uint64_t h = 0x9E3779B97F4A7C15ULL ^ bytes;
    while (bytes >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ mix(w)) * 0x100000001B3ULL;
        h = (h << 29) | (h >> 35);
        p += 8;
        bytes -= 8;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p, bytes);
    return mix(h ^ tail ^ (uint64_t(bytes) << 56));
}

// `count` must be a power of two, because the mask stands in for a modulo: 1,024 slots give 0x3FF.
// The stored hashes spare a second pass over the characters.
void StringTable::rehash(size_t count)
{
    m_slots.assign(count, 0);
    m_mask = count - 1;
    for (uint32_t i = 0; i < m_entries.size(); ++i) {
        size_t at = m_entries[i].hash & m_mask;
        while (m_slots[at])
            at = (at + 1) & m_mask;
        m_slots[at] = i + 1;
    }
}

uint32_t StringTable::add(const char16_t* s, uint32_t n)
{
    if (m_slots.empty()) rehash(1024);
    const uint64_t h = hashOf(s, n);
    size_t at = h & m_mask;
    // The probe ends because at least half of the slots stay free.
    while (const uint32_t slot = m_slots[at]) {
        const Entry& e = m_entries[slot - 1];
        if (e.hash == h && e.length == n && std::memcmp(m_chars.data() + e.offset, s, size_t(n) * 2) == 0)
            return slot - 1;
        at = (at + 1) & m_mask;
    }
    const auto index = uint32_t(m_entries.size());
    m_entries.push_back(Entry{m_chars.size(), n, !isLatin1(s, n), h});
    m_chars.insert(m_chars.end(), s, s + n);
    m_slots[at] = index + 1;
    // 512 entries fit in 1,024 slots; the 513th doubles the table.
    if (m_entries.size() * 2 > m_slots.size()) rehash(m_slots.size() * 2);
    return index;
}

void StringTable::write(Bytes& out, uint32_t references) const
{
    const auto unique = uint32_t(m_entries.size());
    // Strings per EXTSST bucket: at least 8, and at most 128 buckets.
    const uint32_t perBucket = std::max<uint32_t>(8, unique / 128 + 1);
    struct Bucket {
        uint32_t position;
        uint16_t inRecord;
    };
    // For 2,000 texts perBucket is 2000 / 128 + 1 = 16, which makes 125 buckets.
    std::vector<Bucket> buckets;
    buckets.reserve(unique / perBucket + 1);

    size_t record = out.beginRecord(kSst);
    uint8_t* p = out.grow(8);
    put32(p, references);
    put32(p + 4, unique);
    auto used = [&] { return out.size() - record - 4; };
    auto nextRecord = [&] {
        out.endRecord(record);
        record = out.beginRecord(kContinue);
    };

    for (uint32_t i = 0; i < unique; ++i) {
        const Entry& e = m_entries[i];
        const size_t charSize = e.wide ? 2 : 1;
        // The string header (count and flags) and its first character never straddle two records.
        if (used() + 3 + (e.length ? charSize : 0) > kMaxRecordData) nextRecord();
        // Taken after a possible switch to a new record, so both offsets refer to the record that
        // holds the string. inRecord counts the 4-byte record header too: it is 12 for the first
        // string.
        if (i % perBucket == 0) buckets.push_back({uint32_t(out.size()), uint16_t(out.size() - record)});
        p = out.grow(3);
        put16(p, e.length);
        put8(p + 2, e.wide ? 1 : 0);
        const char16_t* chars = m_chars.data() + e.offset;
        size_t left = e.length;
        while (left) {
            // Rounds down to whole characters: after the flags byte of a CONTINUE record 8,223
            // bytes remain, room for 4,111 wide characters with one byte unused.
            const size_t room = (kMaxRecordData - used()) / charSize;
            const size_t take = std::min(room, left);
            putChars(out.grow(take * charSize), chars, take, e.wide);
            chars += take;
            left -= take;
            if (left) {
                // The rest continues in a CONTINUE record that starts with the flags byte again.
                nextRecord();
                put8(out.grow(1), e.wide ? 1 : 0);
            }
        }
    }
    out.endRecord(record);

    p = out.record(kExtSst, unsigned(2 + 8 * buckets.size()));
    put16(p, perBucket);
    p += 2;
    for (const Bucket& b : buckets) {
        put32(p, b.position);
        put16(p + 4, b.inRecord);
        put16(p + 6, 0);
        p += 8;
    }
}

} // namespace kel::xls
