// The module search.
#include "flasher/system_window/module_search.h"

namespace kiv::flasher {

// Built on the first call, so it does not depend on the start-up order of other statics.
ModuleSearch& moduleSearch()
{
    static ModuleSearch s;
    return s;
}

void ModuleSearch::setPort(SearchWindowPort port) { m_port = std::move(port); }
void ModuleSearch::resetPort() { m_port = SearchWindowPort(); }
void ModuleSearch::cdSearchModule_Click() {}
void ModuleSearch::cancel() { m_state = 0; }
void ModuleSearch::Search_Modul_Routine() {}
// The installed port is kept; resetPort() is the call that clears it.
void ModuleSearch::reset()
{
    m_state = 0;
    m_lastFound = CAN_Message{};
}

} // namespace kiv::flasher
