// The data bytes an S-record file (or a merge of two) has given so far, by address.
#pragma once

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace kiv::s19 {

// The data bytes a file has given so far, by address. A record that gives an address
// again with other data refuses the file; bytes given again alike leave the record.
class GivenBytes {
public:
    struct Conflict {
        uint32_t address = 0;
        int firstLine = 0;
        int line = 0;
    };
    enum class Added { Whole, Parts, Conflict };

    GivenBytes() = default;
    // the span stored last is kept by its place in the map
    GivenBytes(const GivenBytes&) = delete;
    GivenBytes& operator=(const GivenBytes&) = delete;

    // Adds a record's data: Whole when no earlier record gave any of its addresses (fresh
    // stays empty), Parts with the runs no earlier record gave in fresh (address, bytes;
    // possibly none), Conflict when an earlier record gave one of them other data.
    Added add(uint32_t address, const char* data, qsizetype n, int line,
              QList<std::pair<uint32_t, QByteArray>>& fresh, Conflict& conflict)
    {
        fresh.clear();
        if (n == 0)
            return Added::Whole;
        const uint32_t last = address + uint32_t(n - 1);
        // records in rising order (the common file) meet nothing given before them
        if (m_spans.empty() || address > m_maxLast) {
            store(m_spans.end(), address, data, n, line);
            return Added::Whole;
        }
        std::vector<bool> given(size_t(n), false);
        bool any = false;
        // the spans never overlap, so those before last are ordered by their ends too
        auto it = m_spans.upper_bound(last);
        while (it != m_spans.begin()) {
            --it;
            const Span& span = it->second;
            const uint32_t spanLast = it->first + uint32_t(span.size - 1);
            if (spanLast < address)
                break;
            const uint32_t from = std::max(address, it->first), to = std::min(last, spanLast);
            const char* old = m_bytes.data() + span.offset;
            for (uint32_t at = from; at <= to; ++at) {
                if (old[at - it->first] != data[at - address]) {
                    conflict = {at, lineOf(span, at), line};
                    return Added::Conflict;
                }
                given[size_t(at - address)] = true;
                any = true;
            }
        }
        if (!any) {
            store(m_spans.upper_bound(address), address, data, n, line);
            return Added::Whole;
        }
        for (qsizetype i = 0; i < n;) {
            if (given[size_t(i)]) {
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < n && !given[size_t(j)])
                ++j;
            fresh.append({address + uint32_t(i), QByteArray(data + i, j - i)});
            i = j;
        }
        for (const auto& [at, bytes] : fresh)
            store(m_spans.upper_bound(at), at, bytes.constData(), bytes.size(), line);
        return Added::Parts;
    }

    // Room for about bytes of data in records.
    void reserve(qsizetype bytes) { m_bytes.reserve(size_t(std::max<qsizetype>(0, bytes))); }

    // The runs of the record's data that no earlier record gave (address, bytes); false
    // with the conflict when an earlier record gave one of its addresses other data.
    bool add(uint32_t address, const QByteArray& data, int line, QList<std::pair<uint32_t, QByteArray>>& fresh,
             Conflict& conflict)
    {
        const Added a = add(address, data.constData(), data.size(), line, fresh, conflict);
        if (a == Added::Whole)
            fresh.append({address, data});
        return a != Added::Conflict;
    }

private:
    // A run of consecutive addresses; records that continue the run last stored join it.
    struct Span {
        qsizetype offset = 0;   // into m_bytes
        qsizetype size = 0;
        size_t firstStart = 0;   // its records' starts in m_starts, rising
        size_t starts = 0;
    };
    // The line of the record of the span that gave at.
    int lineOf(const Span& span, uint32_t at) const
    {
        const auto from = m_starts.begin() + std::ptrdiff_t(span.firstStart);
        const auto it = std::upper_bound(from, from + std::ptrdiff_t(span.starts), at,
                                         [](uint32_t a, const std::pair<uint32_t, int>& s) { return a < s.first; });
        return std::prev(it)->second;
    }
    void store(std::map<uint32_t, Span>::iterator hint, uint32_t address, const char* data, qsizetype n, int line)
    {
        if (m_last != m_spans.end() && uint64_t(address) == m_last->first + uint64_t(m_last->second.size)) {
            // continues the span last stored, whose bytes and starts end both lists
            m_last->second.size += n;
            ++m_last->second.starts;
        } else {
            m_last = m_spans.emplace_hint(hint, address, Span{qsizetype(m_bytes.size()), n, m_starts.size(), 1});
        }
        m_starts.emplace_back(address, line);
        m_bytes.insert(m_bytes.end(), data, data + n);
        m_maxLast = std::max(m_maxLast, address + uint32_t(n - 1));
    }
    std::map<uint32_t, Span> m_spans;   // by first address
    std::map<uint32_t, Span>::iterator m_last = m_spans.end();   // the span stored last
    std::vector<std::pair<uint32_t, int>> m_starts;   // each record's first address and line
    std::vector<char> m_bytes;          // the data of every span, in the order given
    uint32_t m_maxLast = 0;             // the highest address given
};

} // namespace kiv::s19
