/*
 * Offers to bring encoded files in src/data up to date with the plain sources in src/, one
 * extension pair after the other. Each data file is matched to a source by its base name, the
 * source is encoded again into a temporary file, and the digests of the two encoded files decide
 * which question the user gets. File changes go through the project file port, and a failing
 * status ends the walk and keeps the second pair from starting.
 */
#include "graph/project/encrypted_check.h"

#include "graph/file_services.h"
#include "graph/project/project_file_ops.h"
#include "graph/crypt/graph_files_crypt.h"
#include "shell/prompt/msg_box.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace P = kiv::prompt;

namespace {

// A file name in the folder that exists nowhere there and matches no data file pattern.
QString comparisonFile(const QString& folder)
{
    for (;;) {
        const QString name = folder + QStringLiteral("/~kiv_compare_") + QString::number(QRandomGenerator::global()->bounded(1000000))
                             + QStringLiteral(".tmp");
        if (!QFileInfo::exists(name))
            return name;
    }
}

} // namespace

void Check_Data_Enrypted(const QString& projectFolder)
{
    if (!QFileInfo(kiv::graph::resolvedPath(projectFolder + QStringLiteral("/src/data"))).isDir())
        return;
    if (Check_Encrypted_Files(projectFolder, QStringLiteral("bin"), QStringLiteral("c")) == 0)
        Check_Encrypted_Files(projectFolder, QStringLiteral("bif"), QStringLiteral("h"));
}

int16_t Check_Encrypted_Files(const QString& projectFolder, const QString& dataExt, const QString& srcExt)
{
    auto& ops = kiv::graph::projectFilePort();
    const QString dataFolder = kiv::graph::resolvedPath(projectFolder + QStringLiteral("/src/data"));
    const QString title = QStringLiteral("Check_Encrypted_Files");
    int16_t result = 0;
    for (const QString& f : ops.listFiles(dataFolder, {QStringLiteral("*.") + dataExt})) {
        // Swaps the extension: for "a.bin" with "bin" and "c", 5 - 3 - 1 leaves one character, so
        // the source is "a.c".
        const QString name = f.left(f.size() - dataExt.size() - 1) + u'.' + srcExt;
        const QString source = kiv::graph::resolvedPath(projectFolder + QStringLiteral("/src/") + name);
        const QString data = dataFolder + u'/' + f;
        if (!QFileInfo(source).isFile())
            continue;
        // The encoding goes to its own file, so the stored data file stays as it is until the user
        // agrees.
        const QString temp = comparisonFile(dataFolder);
        result = Graph_Files_Crypt(source, temp);
        QString dataDigest, tempDigest;
        if (result == 0)
            result = Get_File_MD5(data, dataDigest);
        if (result == 0)
            result = Get_File_MD5(temp, tempDigest);
        // Digests are compared only when the encoding and both digest reads gave 0; otherwise no
        // question is asked.
        if (result == 0) {
            if (dataDigest != tempDigest) {
                int32_t def = 1;
                // Buttons count from 1 in label order: 1 keeps both files, 2 encodes, 3 encodes
                // and deletes the source. The preset is 1.
                const int32_t button = frmMsgBox::MsgCstm(
                    QStringLiteral("Soll die geänderte Datei ...\\src\\") + name + QStringLiteral(" verschlüsselt werden?"), title, 4, def,
                    false, false, QString(), false,
                    {QStringLiteral("Nein"), QStringLiteral("Ja"), QStringLiteral("Ja und ") + name + QStringLiteral(" löschen")});
                if (button == 2 || button == 3) {
                    if (!ops.copyFile(temp, data)) {
                        P::msgBox(QStringLiteral("ERROR: \"") + data + QStringLiteral("\""), P::Critical, title);
                    } else if (button == 3 && !ops.removeFile(source)) {
                        P::msgBox(QStringLiteral("ERROR: \"") + source + QStringLiteral("\""), P::Critical, title);
                    }
                }
            } else if (P::msgBox(QStringLiteral("Die Datei ") + name + QStringLiteral(" liegt bereits verschlüsselt vor und ist identisch. Soll die ")
                                     + name + LNG_Get_Text(465),
                                 P::YesNo | P::DefaultButton2, title) == P::Yes) {
                if (!ops.removeFile(source))
                    P::msgBox(QStringLiteral("ERROR: \"") + source + QStringLiteral("\""), P::Critical, title);
            }
        }
        // Runs after a failed encoding too; a temporary file that was never created counts as
        // removed.
        ops.removeFile(temp);
        if (result != 0)
            break;
    }
    return result;
}
