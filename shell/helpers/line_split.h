// The lines of bytes read whole, without copying them.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace kiv::textfile {

// Calls line(start, length) for each line of the bytes, the line end (CR LF, LF or a lone
// CR) left out; a last line end adds no line.
template <class F>
void forEachLine(const char* d, qsizetype n, F&& line)
{
    const char* const end = d + n;
    const char* cr = n > 0 ? static_cast<const char*>(std::memchr(d, '\r', size_t(n))) : nullptr;
    const char* lf = n > 0 ? static_cast<const char*>(std::memchr(d, '\n', size_t(n))) : nullptr;
    const char* p = d;
    while (p < end) {
        if (cr && cr < p)
            cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
        if (lf && lf < p)
            lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* e = !cr ? lf : !lf ? cr : std::min(cr, lf);
        if (!e) {
            line(p, qsizetype(end - p));
            return;
        }
        line(p, qsizetype(e - p));
        p = e + (*e == '\r' && e + 1 < end && e[1] == '\n' ? 2 : 1);
    }
}

} // namespace kiv::textfile
