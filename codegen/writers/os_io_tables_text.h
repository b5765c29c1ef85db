// The lines of os_io_tables.c, os_io_tables.h and modulhardwarecode.c from the project's
// I/O definition tables.
#pragma once

#include "codegen/writers/c_text.h"

namespace kiv::codegen {

GeneratedText osIoTablesCText(const CodegenInput& in, NameGate gate = NameGate::Refuse);
GeneratedText osIoTablesHText(const CodegenInput& in, NameGate gate = NameGate::Refuse);
// The enumerators os_io_tables.h declares in one scope (pins, analog and PWM pins, index names).
QStringList ioEnumerators(const CodegenInput& in);
// The user's names among them: the pins' but the separator rows', and the index names.
QStringList ioUserNames(const CodegenInput& in);
// The five hardware code texts with every renamed port pin's base name replaced by its
// customer name.
GeneratedText modulhardwarecodeText(const CodegenInput& in);
// The five texts after the renaming: the port pins with a customer name in table order,
// each replacing its base name as a whole word (letter case ignored) in the texts as the
// rows before it left them.
QStringList renamedHardwareCode(const CodegenInput& in);
// The lines of modulhardwarecode.c from the five texts as they stand.
GeneratedText hardwareCodeFileText(const QStringList& texts);

} // namespace kiv::codegen
