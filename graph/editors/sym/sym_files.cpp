// Text files of the symbol-file tools.
#include "graph/editors/sym/sym_files.h"

#include "codegen/writers/generated_file.h"
#include "platform/codepage/codepage.h"
#include "shell/helpers/textfile.h"
#include "shell/prompt/prompt.h"

#include <QFile>
#include <QFileInfo>

namespace kiv::sym {

void reportFailure(const QString& procedure, const QString& text)
{
    kiv::prompt::msgBox(QStringLiteral("ERROR: \"") + text + u'"', kiv::prompt::OkOnly | kiv::prompt::Critical,
                        procedure);
}

std::optional<QStringList> readTextLines(const QString& path, const QString& procedure)
{
    // A folder fails this test just as a missing path does, so both are reported with the same
    // text.
    if (!QFileInfo(path).isFile()) {
        reportFailure(procedure, path + QStringLiteral(": no such file"));
        return std::nullopt;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        reportFailure(procedure, path + QStringLiteral(": ") + f.errorString());
        return std::nullopt;
    }
    // The bytes become text before the lines are cut, so the splitter works on characters, not on
    // Windows-1252 bytes.
    return kiv::textfile::splitLines(kiv::codepage::fromCp1252(f.readAll()));
}

bool writeTextLines(const QString& path, const QStringList& lines, const QString& procedure)
{
    // The report is made here, so callers such as CreateSymDirChange turn false into status 4
    // without a box of their own.
    const kiv::codegen::FileWriteResult r = kiv::codegen::writeGeneratedFile(path, lines);
    if (!r.ok)
        reportFailure(procedure, r.error);
    return r.ok;
}

} // namespace kiv::sym
