// The editor menu items: recorded until the editors arrive.
#include "editors/editor_menu.h"

#include "editors/iodef/io_def_upgrade.h"

namespace kiv::editors {
QStringList& calls();
}

namespace kiv::editors {
QStringList& calls()
{
    static QStringList c;
    return c;
}
const QStringList& menuCalls() { return calls(); }
void resetMenuCalls() { calls().clear(); }
} // namespace kiv::editors

void mSymbolconvert_Click() { kiv::editors::calls() << "mSymbolconvert"; }
void mSymbolconvertPCAN_Click() { kiv::editors::calls() << "mSymbolconvertPCAN"; }
void mEnumConvert_Click() { kiv::editors::calls() << "mEnumConvert"; }
void mIO_DEF_updaten_Click() { mIO_DEF_updaten(); }
void mIO_DEF_updaten_ALL_Click() { mIO_DEF_updaten_ALL(); }
