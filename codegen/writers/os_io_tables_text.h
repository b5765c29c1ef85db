// The lines of os_io_tables.c, os_io_tables.h and modulhardwarecode.c from the project's
// I/O definition tables.
#pragma once

#include "codegen/writers/c_text.h"

namespace kiv::codegen {

GeneratedText osIoTablesCText(const CodegenInput& in);
GeneratedText osIoTablesHText(const CodegenInput& in);
// The five hardware code texts with every renamed port pin's base name replaced by its
// customer name; the record itself keeps its texts.
GeneratedText modulhardwarecodeText(const CodegenInput& in);
// The five texts after the renaming (one pass, each base name to its own customer name).
QStringList renamedHardwareCode(const CodegenInput& in);

} // namespace kiv::codegen
