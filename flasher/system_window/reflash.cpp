// The automatic reflash and the command-line start.
#include "flasher/system_window/reflash.h"

namespace kiv::flasher {

Reflash& reflash()
{
    static Reflash r;
    return r;
}

// Replaces the whole port, so callbacks left empty in the argument are empty afterwards.
void Reflash::setPort(ReflashWindowPort port) { m_port = std::move(port); }
void Reflash::resetPort() { m_port = ReflashWindowPort(); }
void Reflash::cbReFlash_Click() {}
void Reflash::reflash_automatic_machine() {}
void Reflash::Form_Activate() {}
// Leaves the port installed; resetPort() clears it separately.
void Reflash::reset()
{
    m_mode = 0;
    m_activatedOnce = 0;
}

} // namespace kiv::flasher
