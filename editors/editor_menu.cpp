// The editor menu items: the symbol-file tools and the I/O definition upgrades.
#include "editors/editor_menu.h"

#include "editors/iodef/io_def_upgrade.h"
#include "editors/sym/sym_menu_tools.h"

void mSymbolconvert_Click() { mSymbolconvert(); }
void mSymbolconvertPCAN_Click() { mSymbolconvertPCAN(); }
void mEnumConvert_Click() { mEnumConvert(); }
void mIO_DEF_updaten_Click() { mIO_DEF_updaten(); }
void mIO_DEF_updaten_ALL_Click() { mIO_DEF_updaten_ALL(); }
