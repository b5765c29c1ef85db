/*
 * Adds a part number and a hardware revision to the check text in an S19 file's S0 records and
 * hands the part number to up to two databases. Update_S0_Check_Teilenummer calls through a
 * replaceable function object, which runs updateFile by default. That function joins the check
 * records into one text, takes it apart, extends its lists and writes it back as new slices. It
 * then turns to the databases, whatever came of the file.
 */
#include "graph/s0_check_update.h"

#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "graph/graph_globals.h"
#include "graph/s0_check.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/mcu_hw_def.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "platform/state/reset_registry.h"

#include <QDir>
#include <QFileInfo>

namespace P = kiv::prompt;

namespace kiv::graph {

namespace {

const QString kTitle = QStringLiteral("Update_S0_Check_Teilenummer");

// Whether value is one of the comma entries of list (blanks around entries ignored).
bool listed(const QString& list, const QString& value)
{
    // Whole entries are compared, so "A1" is not found in "A12,B3".
    const QString wanted = value.trimmed();
    for (const QString& entry : list.split(u','))
        if (entry.trimmed() == wanted)
            return true;
    return false;
}

// Adds the part number to the file's I/O definition database; false when that failed.
bool addToDatabase(const QString& mdbPath, const QString& partNumber)
{
    return DB_ADO_Save_MCU_HW_def_Infor_Teilenummer(mdbPath, partNumber) == 0;
}

// The result stays 6 until the S0 lines were written back. The database steps do not change it; a
// failure there only raises a box.
int16_t updateFile(const QString& path, const QString& partNumber, const QString& hwVersion)
{
    int16_t result = 6;
    QStringList s0;
    if (!path.isEmpty() && s19_Read_S0(path, s0) == 0) {
        // The payloads of all check records form one check text (a long text spans several).
        const QString marker = QString::fromLatin1(kS0MarkerCheck);
        QString joined;
        int firstCheck = -1;
        QStringList kept;
        for (int i = 0; i < s0.size(); ++i) {
            // The check gets a copy of the line, so that kept receives the record as it was read.
            QString line = s0[i], text;
            if (s19_Check_Line(line, text, QStringLiteral("S0"), 0) == 0 && text.startsWith(marker)) {
                // The position counts in kept, not in s0, because the check records themselves are
                // left out of kept.
                if (firstCheck < 0)
                    firstCheck = int(kept.size());
                joined += text.mid(marker.size());
                continue;
            }
            kept << s0[i];
        }
        if (firstCheck >= 0) {
            // With part "B3" and revision "02", "77;A1<<<01 // 5 Lib" splits into tail "// 5 Lib",
            // revisions "01" and text "77;A1". It is put together again as "77;A1,B3<<<01,02 // 5
            // Lib". The tail is cut off first, so that the search for "<<<" sees only the lists.
            QString text = joined, tail, revisions;
            const qsizetype slash = text.indexOf(QStringLiteral("//"));
            if (slash >= 0) {
                tail = text.mid(slash);
                text = text.left(slash).trimmed();
            }
            const qsizetype lt = text.indexOf(QStringLiteral("<<<"));
            if (lt >= 0) {
                revisions = text.mid(lt + 3);
                text = text.left(lt);
            }
            QString fresh = text;
            // Part numbers follow the drawing number and its ";".
            const qsizetype semi = text.indexOf(u';');
            const QString parts = semi >= 0 ? text.mid(semi + 1) : text;
            // A part number that is already listed is not added twice, but the records are still
            // written back and the result is still 0.
            if (!partNumber.isEmpty() && !listed(parts, partNumber)) {
                if (!fresh.isEmpty())
                    fresh += u',';
                fresh += partNumber;
            }
            // The "<<<" is written when either the old text or the caller has a revision, so a
            // text without any stays without the mark.
            if (!revisions.isEmpty() || !hwVersion.isEmpty()) {
                fresh += QStringLiteral("<<<") + revisions;
                if (!hwVersion.isEmpty() && !listed(revisions, hwVersion)) {
                    if (!revisions.isEmpty())
                        fresh += u',';
                    fresh += hwVersion;
                }
            }
            fresh += u' ' + tail;
            QStringList records;
            for (const QString& slice : s0CheckSlices(fresh)) {
                QString rec;
                s19_Generate_S0(slice, rec);
                records << rec;
            }
            // The new records take the place of the first old check record, and the other S0
            // records keep their order even when the number of slices has changed.
            QStringList all = kept.mid(0, firstCheck);
            all += records;
            all += kept.mid(firstCheck);
            QString err;
            if (s19_Write_S0(path, all, err, 0) != 0)
                P::msgBox(LNG_Get_Text(301) + partNumber + LNG_Get_Text(374) + hwVersion + LNG_Get_Text(375) + path
                              + LNG_Get_Text(303),
                          P::Critical, kTitle);
            else
                result = 0;
        }
    }
    const QString folder = Get_Path_Folder(path);
    if (!path.isEmpty() && !folder.isEmpty()) {
        QDir dir(folder);
        // Sorting by name makes the choice repeatable when several databases lie in the folder:
        // the first one is used.
        const QStringList found =
            dir.entryList({QStringLiteral("IO_DEF_*.MDB")}, QDir::Files, QDir::Name);
        if (!found.isEmpty() && !addToDatabase(dir.filePath(found.first()), partNumber))
            P::msgBox(LNG_Get_Text(298) + partNumber + LNG_Get_Text(302) + folder + LNG_Get_Text(300),
                      P::OkOnly, kTitle);
    }
    // The open project's database is handled apart from the S19 file, so this step runs even with
    // an empty path.
    if (gProjectOpen) {
        const QString db = gDataPath + QStringLiteral("/IO_DEF_") + kiv::projectdb::currentProductName()
                           + QStringLiteral(".MDB");
        if (QFileInfo(db).isFile() && !addToDatabase(db, partNumber))
            P::msgBox(LNG_Get_Text(296) + partNumber + LNG_Get_Text(299) + db + LNG_Get_Text(297), P::OkOnly,
                      kTitle);
    }
    return result;
}

UpdateS0Check addToFile()
{
    return [](const QString& path, const QString& part, const QString& hw) { return updateFile(path, part, hw); };
}

} // namespace

// Returns a reference, so that assigning to it replaces what Update_S0_Check_Teilenummer runs
// until resetS0Check puts the default back.
UpdateS0Check& updateS0CheckImpl()
{
    static UpdateS0Check impl = addToFile();
    return impl;
}

void resetS0Check()
{
    updateS0CheckImpl() = addToFile();
    gProjectOpenedForS19 = 0;
}

KIV_REGISTER_RESET(Stores, resetS0Check)

} // namespace kiv::graph

int16_t Update_S0_Check_Teilenummer(const QString& s19Path, const QString& partNumber, const QString& hwVersion)
{
    return kiv::graph::updateS0CheckImpl()(s19Path, partNumber, hwVersion);
}
