// The data bytes an S-record file (or a merge of two) has given so far, by address.
#pragma once

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstdint>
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
                    conflict = {at, span.line, line};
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
    struct Span {
        qsizetype offset = 0;   // into m_bytes
        qsizetype size = 0;
        int line = 0;
    };
    void store(std::map<uint32_t, Span>::iterator hint, uint32_t address, const char* data, qsizetype n, int line)
    {
        m_spans.emplace_hint(hint, address, Span{qsizetype(m_bytes.size()), n, line});
        m_bytes.insert(m_bytes.end(), data, data + n);
        m_maxLast = std::max(m_maxLast, address + uint32_t(n - 1));
    }
    std::map<uint32_t, Span> m_spans;   // by first address
    std::vector<char> m_bytes;          // the data of every span, in the order given
    uint32_t m_maxLast = 0;             // the highest address given
};

} // namespace kiv::s19
