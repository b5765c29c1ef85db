/*
 * Reads and writes the layout word and six parameters through moduleAccess(), after
 * Parameter_Check has allowed it. A complete read sets valuesRead, which write() demands; a
 * selection event clears it, so values of one module are not written to another unread one.
 * Transfers run in sequence and stop at the first error code.
 */
#include "windows/service/velk/velk_service.h"

#include "flasher/automaton/can_automaton.h"
#include "flasher/selection/selection_events.h"
#include "service/moduledata/module_access.h"
#include "windows/service/velk/velk_rules.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

namespace kiv::velk {

using kiv::service::moduleAccess;
using kiv::service::sinkBox;

VelkService::VelkService()
{
    // The callback captures this, so the destructor has to remove it.
    m_listener = kiv::selection::addSelectionListener([this](kiv::selection::SelectionEvent) { valuesRead = 0; });
}

VelkService::~VelkService() { kiv::selection::removeSelectionListener(m_listener); }

int16_t VelkService::Parameter_Check()
{
    auto& a = moduleAccess();
    Gate g;
    g.systemWindowLoaded = a.systemWindowLoaded();
    g.channelOpen = a.channelOpen();
    g.entrySelected = a.moduleSelected() && a.selectedEntryHasText();
    const int16_t refusal = gateRefusal(g);
    if (refusal == 0)
        return 0;
    sinkBox(LNG_Get_Text(refusal), kiv::prompt::Critical, QStringLiteral("Parameter_Check"));
    return 6;
}

bool VelkService::read(ReadResult& out)
{
    // Cleared before the check, so a refused read leaves no old values with the caller.
    out = ReadResult();
    if (Parameter_Check() != 0)
        return false;
    kiv::automaton::QueueHold hold;
    auto& a = moduleAccess();
    QString err;
    int32_t r = a.address(0, err);
    if (r == 0) {
        r = a.readValue(kLayoutAddress, out.layout, QStringLiteral("integer"), 0, err);
        out.layoutRead = r == 0;
    }
    for (int i = 0; i < kParameterCount && r == 0; ++i) {
        int32_t v = 0;
        r = a.readValue(parameterAddress(i), v, QStringLiteral("integer"), 0, err);
        if (r == 0)
            out.values[size_t(i)] = v;
    }
    valuesRead = r == 0 ? 1 : 0;
    // True means the read was attempted, not that it succeeded; a failed transfer shows in
    // valuesRead and in the zeros left in out.
    return true;
}

bool VelkService::write(const std::array<QString, 6>& texts)
{
    if (Parameter_Check() != 0)
        return false;
    if (valuesRead != 1) {
        sinkBox(LNG_Get_Text(712), kiv::prompt::Critical, QStringLiteral("cdWrite"));
        return false;
    }
    // Every box is checked before the first transfer, so one invalid text means that nothing is
    // written.
    std::array<int32_t, 6> values{};
    for (int i = 0; i < kParameterCount; ++i) {
        const ValueCheck c = checkValue(texts[size_t(i)]);
        if (!c.ok) {
            sinkBox(c.message, kiv::prompt::Critical, QStringLiteral("cdWrite"));
            return false;
        }
        values[size_t(i)] = c.value;
    }
    kiv::automaton::QueueHold hold;
    auto& a = moduleAccess();
    QString err;
    int32_t r = a.address(0, err);
    // Stops at the first failure; parameters sent before it are not rolled back. With an error at
    // i = 2, parameters 0 and 1 have been sent and 3 to 5 have not.
    for (int i = 0; i < kParameterCount && r == 0; ++i)
        r = a.writeValue(parameterAddress(i), values[size_t(i)], QStringLiteral("integer"), kArea, 0, err);
    return r == 0;
}

VelkService& velkService()
{
    static VelkService s;
    return s;
}

} // namespace kiv::velk
