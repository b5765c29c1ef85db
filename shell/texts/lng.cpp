#include "shell/texts/lng.h"
#include "shell/texts/text_table.h"

#include <algorithm>

int16_t gLngId = 0;

namespace kiv::texts {

QString textFor(int16_t id, int lngId)
{
    const TextEntry* end = kTextTable + kTextCount;
    const TextEntry* e = std::lower_bound(kTextTable, end, int(id),
                                          [](const TextEntry& t, int v) { return t.id < v; });
    if (e == end || e->id != id)
        return {};
    return QString::fromUtf8(lngId == 2 ? e->en : e->de);
}

} // namespace kiv::texts

QString LNG_Get_Text(int16_t id)
{
    if (gLngId == 0)
        LNG_Init();
    return kiv::texts::textFor(id, gLngId);
}
