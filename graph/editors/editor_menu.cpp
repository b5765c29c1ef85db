// The editor menu items: the symbol-file tools and the I/O definition upgrades.
#include "graph/editors/editor_menu.h"

#include "graph/editors/iodef/io_def_upgrade.h"
#include "graph/editors/sym/sym_menu_tools.h"

void mSymbolconvert_Click() { mSymbolconvert(); }
void mSymbolconvertPCAN_Click() { mSymbolconvertPCAN(); }
void mEnumConvert_Click() { mEnumConvert(); }
void mIO_DEF_updaten_Click() { mIO_DEF_updaten(); }
void mIO_DEF_updaten_ALL_Click() { mIO_DEF_updaten_ALL(); }
