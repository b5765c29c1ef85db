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
    // The runs of the record's data that no earlier record gave (address, bytes); false
    // with the conflict when an earlier record gave one of its addresses other data.
    bool add(uint32_t address, const QByteArray& data, int line, QList<std::pair<uint32_t, QByteArray>>& fresh,
             Conflict& conflict)
    {
        fresh.clear();
        const qsizetype n = data.size();
        if (n == 0) {
            fresh.append({address, data});
            return true;
        }
        const uint32_t last = address + uint32_t(n - 1);
        std::vector<bool> given(size_t(n), false);
        // the spans never overlap, so those before last are ordered by their ends too
        auto it = m_spans.upper_bound(last);
        while (it != m_spans.begin()) {
            --it;
            const Span& span = it->second;
            const uint32_t spanLast = it->first + uint32_t(span.data.size() - 1);
            if (spanLast < address)
                break;
            const uint32_t from = std::max(address, it->first), to = std::min(last, spanLast);
            for (uint32_t at = from; at <= to; ++at) {
                if (span.data[qsizetype(at - it->first)] != data[qsizetype(at - address)]) {
                    conflict = {at, span.line, line};
                    return false;
                }
                given[size_t(at - address)] = true;
            }
        }
        for (qsizetype i = 0; i < n;) {
            if (given[size_t(i)]) {
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < n && !given[size_t(j)])
                ++j;
            fresh.append({address + uint32_t(i), data.mid(i, j - i)});
            i = j;
        }
        for (const auto& [at, bytes] : fresh)
            m_spans.emplace(at, Span{bytes, line});
        return true;
    }

private:
    struct Span {
        QByteArray data;
        int line = 0;
    };
    std::map<uint32_t, Span> m_spans;   // by first address
};

} // namespace kiv::s19
