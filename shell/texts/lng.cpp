/*
 * Finds texts by id through the generated index and table, in the language held in gLngId.
 * LNG_Get_Text runs LNG_Init first while gLngId is still 0; textFor takes the language as an
 * argument and needs no such setup.
 */
#include "shell/texts/lng.h"
#include "shell/texts/text_table.h"

#include "shell/prompt/prompt.h"
#include "shell/settings/program_name.h"

#include <cstdio>
#include <unistd.h>

int16_t gLngId = 0;

namespace kiv::texts {
namespace {
std::function<void()>& fatalExit()
{
    static std::function<void()> f;
    return f;
}
} // namespace

QString textFor(int16_t id, int lngId)
{
    // The range test comes first because kTextIndex ends at kTextMaxId; -1 marks a gap.
    if (id < 0 || id > kTextMaxId || kTextIndex[id] < 0)
        return {};
    const TextEntry& e = kTextTable[kTextIndex[id]];
    return QString::fromUtf8(lngId == 2 ? e.en : e.de);
}

void setFatalExit(std::function<void()> exitFn) { fatalExit() = std::move(exitFn); }

} // namespace kiv::texts

QString LNG_Get_Text(int16_t id)
{
    if (gLngId == 0)
        LNG_Init();
    if (gLngId != 1 && gLngId != 2) {
        kiv::prompt::msgBox(QStringLiteral("Wrong LngId !?!"), kiv::prompt::OkOnly,
                            kiv::settings::programName());
        if (kiv::texts::fatalExit()) {
            kiv::texts::fatalExit()();
            return {};
        }
        // _exit skips the stdio flush, so buffered output is written here.
        std::fflush(nullptr);
        ::_exit(1);
    }
    return kiv::texts::textFor(id, gLngId);
}
