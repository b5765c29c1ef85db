/*
 * Carries out the symbol-file steps of the CAN database editor on the shared CAN tables, the
 * project's database and files on disk. An import copies the shared tables, loads the file over
 * them and saves them; if either step fails, the copy is put back before the user is told. The
 * export helpers ask their questions through the prompt layer and report the answer as a return
 * value, so the caller decides whether to go on.
 */
#include "graph/editors/candb/candb_sym.h"

#include "graph/editors/sym/sym_convert.h"
#include "graph/editors/sym/sym_globals.h"
#include "graph/editors/sym/sym_import.h"
#include "platform/codepage/codepage.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/can_db.h"
#include "projectdb/dbaccess/save_chain.h"
#include "projectdb/project_db.h"
#include "projectdb/project_recordsets.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QFile>

namespace kiv::candb {

namespace P = kiv::prompt;

QStringList blockNames()
{
    QStringList out;
    // Both the count and the vector's size limit the loop, because they are separate globals and
    // the count could be the larger one.
    for (int i = 0; i < gCAN_Block_Count && size_t(i) < gCAN_Block.size(); ++i)
        out << gCAN_Block[size_t(i)].name;
    return out;
}

QStringList dataPointNames()
{
    QStringList out;
    for (int i = 0; i < gCAN_DP_Count && size_t(i) < gCAN_DP.size(); ++i)
        out << gCAN_DP[size_t(i)].variable_Name;
    return out;
}

int askLongName(const QStringList& names, int askId, int continueId, const QString& title)
{
    for (const QString& n : names) {
        // A name of 32 characters passes, one of 33 is asked about.
        if (n.size() <= 32)
            continue;
        const int a = P::msgBox(LNG_Get_Text(int16_t(askId)) + n + QStringLiteral("\n") + LNG_Get_Text(int16_t(continueId)),
                                P::YesNoCancel, title);
        // The first long name settles the result: after Yes, later long names are not asked about.
        return a == P::Yes ? 0 : 1;
    }
    return 0;
}

std::optional<int16_t> askSymFormat()
{
    const QString prompt = LNG_Get_Text(845) + QStringLiteral("\n\n") + LNG_Get_Text(846) + QStringLiteral("\n") +
                           LNG_Get_Text(847);
    for (;;) {
        const std::optional<QString> a = P::inputBox(prompt, QStringLiteral("cdSymExport"), QStringLiteral("1"));
        if (!a)
            return std::nullopt;
        // The comparison is exact, so "01" or "1 " leads to the retry question just as an empty
        // answer does, only with another text.
        if (*a == QLatin1String("0") || *a == QLatin1String("1"))
            return int16_t(*a == QLatin1String("1") ? 1 : 0);
        const int id = a->isEmpty() ? 848 : 849;
        if (P::msgBox(LNG_Get_Text(int16_t(id)), P::RetryCancel, QStringLiteral("cdSymExport_Click")) != P::Retry)
            return std::nullopt;
    }
}

int16_t swapDirections(const QString& path)
{
    const QString bak = path + QStringLiteral(".bak");
    // A leftover intermediate file has to go first, since QFile::rename does not overwrite an
    // existing target.
    if (QFile::exists(bak) && !QFile::remove(bak))
        return 4;
    if (!QFile::rename(path, bak))
        return 4;
    const int16_t r = CreateSymDirChange(bak, path);
    // If the swap failed without creating path, the written file gets its old name back; the
    // remove below then finds no intermediate file.
    if (r != 0 && !QFile::exists(path))
        QFile::rename(bak, path); // the written file stays on disk
    QFile::remove(bak);
    return r;
}

bool symFileHasEnumSection(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    while (!f.atEnd()) {
        const QString line = kiv::codepage::fromCp1252(f.readLine());
        // The message sections are tested before the enumeration mark, so the search ends at
        // whichever comes first, and a line holding both counts as no enumeration section. A file
        // that cannot be opened also gives false.
        if (line.contains(QLatin1String("{SEND}")) || line.contains(QLatin1String("{SENDRECEIVE}")) ||
            line.contains(QLatin1String("{RECEIVE}")))
            return false;
        if (line.contains(QLatin1String("{ENUMS}")))
            return true;
    }
    return false;
}

namespace {

// The shared tables an import replaces.
struct CanTables {
    // The member initialisers take the copy when the object is created, so it must exist before
    // the load changes the globals. A global that an import newly changes needs a member here and
    // a line in restore.
    CanBlockList blocks = gCAN_Block;
    int16_t blockCount = gCAN_Block_Count;
    CanDpList dataPoints = gCAN_DP;
    int16_t dataPointCount = gCAN_DP_Count;
    EnumList enums = gEnum_List;
    int16_t enumCount = gEnum_List_Count;
    QString changeDate = gCANDP_Sym_ChangeDate;
    QString enumsText = gCANDP_Enums;
    int16_t format50 = gSymFormat50;
    void restore() const
    {
        gCAN_Block = blocks;
        gCAN_Block_Count = blockCount;
        gCAN_DP = dataPoints;
        gCAN_DP_Count = dataPointCount;
        gEnum_List = enums;
        gEnum_List_Count = enumCount;
        gCANDP_Sym_ChangeDate = changeDate;
        gCANDP_Enums = enumsText;
        gSymFormat50 = format50;
    }
};

void refuse(const QString& path)
{
    P::msgBox(LNG_Get_Text(899) + path, P::OkOnly | P::Critical, QStringLiteral("cdSymImport"));
}

} // namespace

int16_t saveSymTables(const QString& projectFolder)
{
    // Success is judged by the connection's open state afterwards. Status 4 remains when the
    // connection did not open or the transaction did not begin, and the close below runs in these
    // cases too.
    DB_ADO_Open_CANDP_IODEF(projectFolder);
    int16_t status = 4;
    if (gConn_CANDP.isOpen()) {
        kiv::db::SaveChain chain({&gConn_CANDP});
        if (chain.begin()) {
            // Each further save runs only while the status is 0, so the first failure skips the
            // rest, and finish ends the chain and gives the result.
            chain.note(DB_ADO_Save_CAN_DP());
            if (chain.status() == 0)
                chain.note(DB_ADO_save_CAN_BLOCK_STR());
            if (chain.status() == 0)
                chain.note(DB_ADO_Save_CAN_DB_DATA_STR());
            status = chain.finish();
        }
    }
    DB_ADO_Close_CANDP_IODEF();
    return status;
}

int16_t importSymFile(const QString& path, const QString& projectFolder)
{
    // This copy has to be taken before loadSymFile, which writes into the shared tables. After a
    // success it is simply dropped.
    const CanTables before;
    if (loadSymFile(path) != 0) {
        before.restore();
        refuse(path);
        return 4;
    }
    if (saveSymTables(projectFolder) != 0) {
        // The load had already replaced the tables, so a failed save has to undo that as well, or
        // the editor would show data the database does not hold.
        before.restore();
        refuse(path);
        return 4;
    }
    return 0;
}

} // namespace kiv::candb
