/*
 * Decodes the data files of a project into its source folder and keeps apart what it created from
 * what was already there. The build in compile_link.cpp relies on this split: it deletes the
 * created files after compiling and names the existing ones in its log.
 */
#include "graph/src_data_files.h"

#include "graph/crypt/graph_files_crypt.h"

#include <QDir>
#include <QFileInfo>

int16_t Get_Src_Data_Files(const QString& projectFolder, const QString& dataExt, const QString& srcExt,
                           QStringList& created, int32_t& createdCount, QStringList& existing,
                           int32_t& existingCount, bool start)
{
    if (start) {
        created.clear();
        existing.clear();
        createdCount = 0;
        existingCount = 0;
    }
    const QDir data(projectFolder + QStringLiteral("/src/data"));
    const QString src = projectFolder + QStringLiteral("/src/");
    for (const QFileInfo& fi :
         data.entryInfoList({QStringLiteral("*.") + dataExt}, QDir::Files | QDir::Hidden, QDir::Name)) {
        // Only the last suffix is exchanged: "a.b.bin" becomes "a.b.c" for the extension "c".
        const QString target = src + fi.completeBaseName() + u'.' + srcExt;
        if (QFileInfo::exists(target)) {
            existing << target;
            ++existingCount;
            continue;
        }
        const int16_t rc = Graph_Files_Crypt(fi.absoluteFilePath(), target);
        if (rc != 0)
            return rc;
        created << target;
        ++createdCount;
    }
    return 0;
}
