// Main-menu items whose work lies with the project data editors: symbol-file conversions
// and the upgrade of I/O definition databases.
#pragma once

#include <QStringList>

// Generate the CAN tables from a chosen symbol file.
void mSymbolconvert_Click();
// Write a copy of a symbol file with send and receive swapped.
void mSymbolconvertPCAN_Click();
// Build an enumeration symbol file from a C header.
void mEnumConvert_Click();
// Upgrade one I/O definition database to the template format.
void mIO_DEF_updaten_Click();
// Upgrade every I/O definition database of a folder.
void mIO_DEF_updaten_ALL_Click();
