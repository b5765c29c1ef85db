/*
 * Writes the generated C sources and records how the last write went. Each save_ function builds
 * its text from the in-memory tables and hands it to finish, which writes the file, shows the
 * message boxes, fills the shared report and decides whether an older file may stay. The report
 * describes only the latest call, so it must be read before the next writer runs.
 */
#include "codegen/table_writers.h"

#include "codegen/writers/can_db_tables_text.h"
#include "codegen/writers/generated_file.h"
#include "codegen/writers/os_io_tables_text.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "platform/state/port.h"

#include <QFile>
#include <QFileInfo>

namespace kiv::codegen {

namespace {
WriterReport& report()
{
    static WriterReport r;
    return r;
}
CodegenStatusPort statusDefaults()
{
    CodegenStatusPort p;
    // An empty function instead of none lets finish call statusDisplay without testing it.
    p.statusDisplay = [](const QString&) {};
    return p;
}
using StatusSlot = kiv::state::PortSlot<CodegenStatusPort, statusDefaults>;

// What happens to the file already at the path when the new one cannot be written.
enum class OnFailure { KeepOld, RemoveOld };

int16_t finish(const GeneratedText& text, const QString& path, const QString& title,
               OnFailure onFailure = OnFailure::KeepOld)
{
    WriterReport& r = report();
    // Clears the previous call's error and warnings, which would otherwise show up in this result.
    r = WriterReport{};
    // When the text could not be generated, its error is taken over and the path is not written at
    // all.
    if (text.error.isEmpty()) {
        const FileWriteResult w = writeGeneratedFile(path, text.lines);
        r.warnings = w.warnings;
        if (!w.ok)
            r.error = w.error;
    } else {
        r.error = text.error;
    }
    // These boxes appear on success and on failure alike, and before any error box.
    for (const Notice& n : text.boxes)
        kiv::prompt::msgBox(n.text, kiv::prompt::OkOnly | kiv::prompt::Critical, n.title);
    // Status lines are sent only after a successful write.
    if (r.error.isEmpty()) {
        for (const QString& s : text.statusLines)
            codegenStatusPort().statusDisplay(s);
        return r.status = 0;
    }
    // The flag silences only the box; the error stays in the report and the status is still 4.
    if (gErrorHandlersOn)
        kiv::prompt::msgBox(QStringLiteral("ERROR: \"") + r.error + QStringLiteral("\""),
                            kiv::prompt::OkOnly | kiv::prompt::Critical, title);
    // Tables whose generation failed must not be compiled from an older run's file.
    if ((onFailure == OnFailure::RemoveOld || text.removeOld) && QFileInfo(path).isFile())
        QFile::remove(path);
    return r.status = 4;
}
} // namespace

const WriterReport& lastWriterReport() { return report(); }

CodegenStatusPort& codegenStatusPort() { return StatusSlot::get(); }
void setCodegenStatusPort(CodegenStatusPort port) { StatusSlot::set(std::move(port)); }
void resetCodegenStatusPort() { StatusSlot::reset(); }

} // namespace kiv::codegen

using namespace kiv::codegen;

int16_t save_CAN_DB_TABLES_C_File(const QString& path)
{
    return finish(canDbTablesCText(inputFromGlobals()), path, QStringLiteral("save_CAN_DB_TABLES_C_File"),
                  OnFailure::RemoveOld);
}

int16_t save_CAN_DB_TABLES_H_File(const QString& path)
{
    // The old header stays after a failed write, unless the generated text itself sets removeOld.
    return finish(canDbTablesHText(inputFromGlobals()), path, QStringLiteral("save_CAN_DB_TABLES_H_File"));
}

int16_t save_OS_IO_TABLES_C_File(const QString& path)
{
    return finish(osIoTablesCText(inputFromGlobals()), path, QStringLiteral("save_OS_IO_TABLES_C_File"),
                  OnFailure::RemoveOld);
}

int16_t save_OS_IO_TABLES_H_File(const QString& path)
{
    return finish(osIoTablesHText(inputFromGlobals()), path, QStringLiteral("save_OS_IO_TABLES_H_File"));
}

int16_t save_modulhardwarecode_C_File(const QString& path)
{
    // The record keeps the renamed texts until the project databases are loaded again.
    const QStringList texts = renamedHardwareCode(inputFromGlobals());
    // The texts are taken by position, so renamedHardwareCode must deliver at least these five in
    // this order. They are stored before the write and therefore remain in the record even if it
    // fails.
    gMCU_HW_DEF.Modulhardwarecode = texts[0];
    gMCU_HW_DEF.Modulhardwarecode_ADC_Multiplex = texts[1];
    gMCU_HW_DEF.Modulhardwarecode_Timer = texts[2];
    gMCU_HW_DEF.Modulhardwarecode_Sleep = texts[3];
    gMCU_HW_DEF.Modulhardwarecode_Init = texts[4];
    // The file is built from the same list, so record and file hold the same renaming.
    return finish(hardwareCodeFileText(texts), path, QStringLiteral("save_modulhardwarecode_C_File"));
}
