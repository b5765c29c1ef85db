/*
 * Builds a new project folder from the template and data folders, or refreshes an existing one
 * while keeping its user data. Copy_Project_Files checks the mode and hands over to a Run object,
 * whose go method works through numbered steps in fixed order. Mode 0 creates a project, modes 1
 * and 2 update one, and mode 2 first loads the project database. An update copies the project to
 * bak before it empties src, prm and obj, and from then on a failure goes through stop, which
 * copies bak back. The steps share the program's globals, above all gMCU_HW_DEF and
 * gCANDP_DB_Version, so these must describe the project being handled.
 */
#include "graph/project/copy_project_files.h"

#include "graph/compile_link_commands.h"
#include "graph/file_services.h"
#include "graph/graph_globals.h"
#include "graph/project/library_version.h"
#include "graph/project/project_file_ops.h"
#include "graph/project/project_globals.h"
#include "graph/project/update_devices.h"
#include "graph/project/usercode_update.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/analog_pin_def.h"
#include "projectdb/can_baudrate.h"
#include "projectdb/can_db.h"
#include "projectdb/common_pin_def.h"
#include "projectdb/dbaccess/save_chain.h"
#include "projectdb/io_def_variant.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/module_types.h"
#include "projectdb/port_pin_def.h"
#include "projectdb/project_db.h"
#include "projectdb/project_load.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/pwm_pin_def.h"
#include "projectdb/varianten_def.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace P = kiv::prompt;

namespace kiv::graph {

// Reads one value out of the comma-separated list that digestList writes. From
// "user_code.c=ab,user_code.h=cd," the name user_code.h gives "cd". An unknown name or an empty
// list gives a null string, so callers cannot tell a missing entry from an empty one by its text.
QString storedDigest(const QString& checksums, const QString& fileName)
{
    // The "=" belongs to the key, so a longer file name that merely begins with fileName does not
    // match.
    const QString key = fileName + u'=';
    for (const QString& entry : checksums.split(u',')) {
        const qsizetype at = entry.indexOf(key);
        if (at >= 0)
            return entry.mid(at + key.size()).trimmed();
    }
    return {};
}

// The order and the closing comma are part of the stored text. The comma leaves an empty last
// entry when storedDigest splits the list, which matches no key and does no harm.
QString digestList(const QString& c, const QString& h, const QString& l)
{
    // a digest kept from an older installation is written in this program's form
    return QStringLiteral("user_code.c=") + normalFileDigest(c) + QStringLiteral(",user_code.h=") + normalFileDigest(h)
           + QStringLiteral(",compiler_linker.txt=") + normalFileDigest(l) + u',';
}

// Maps a controller family to its template folders and files, all relative to the template folder.
// For an unlisted family it returns false and leaves t as it was, so the result must be tested
// before t is used. Families 2 and 6 share src and obj but take different library and parameter
// files.
bool familyTemplates(int16_t family, FamilyTemplates& t)
{
    switch (family) {
    case 2:
        t = {QStringLiteral("src"), QStringLiteral("obj"), QStringLiteral("project.lib"), QStringLiteral("prm"), QStringLiteral("Project.prm")};
        return true;
    case 6:
        t = {QStringLiteral("src"), QStringLiteral("obj"), QStringLiteral("project_DZ128.lib"), QStringLiteral("prm"),
             QStringLiteral("Project_DZ128.prm")};
        return true;
    case 3:
        t = {QStringLiteral("src12"), QStringLiteral("obj12"), QStringLiteral("project_HCS12.lib"), QStringLiteral("prm/prm12"),
             QStringLiteral("Project.prm")};
        return true;
    case 4:
        t = {QStringLiteral("src12xeq"), QStringLiteral("obj12xeq"), QStringLiteral("project_HCS12.lib"),
             QStringLiteral("prm/prm12xeq"), QStringLiteral("Project.prm")};
        return true;
    case 5:
        t = {QStringLiteral("src12xeq"), QStringLiteral("obj12xeq"), QStringLiteral("project_HCS12.lib"),
             QStringLiteral("prm/prm12xeg"), QStringLiteral("Project.prm")};
        return true;
    default:
        return false;
    }
}

// Chooses the empty schematic by version: 7 and above give _empty7.sch, 6 and 5 their own file,
// and everything below 5, including 0 and negative values, gives _empty.sch. So 9 gives
// _empty7.sch and 4 gives _empty.sch. Whether the file exists is checked by the caller.
QString schematicTemplateName(int16_t v)
{
    if (v >= 7)
        return QStringLiteral("_empty7.sch");
    if (v == 6)
        return QStringLiteral("_empty6.sch");
    if (v == 5)
        return QStringLiteral("_empty5.sch");
    return QStringLiteral("_empty.sch");
}

// Brings the project folder back to the state held in bak and leaves bak itself in place. It
// returns false when bak is missing or when a step failed, but it goes on after a failed step so
// that as much as possible is restored.
bool restoreProjectFromBak(const QString& p)
{
    auto& ops = projectFilePort();
    const QString bak = p + QStringLiteral("/bak");
    if (!QFileInfo(bak).isDir())
        return false;
    bool ok = true;
    // This list serves twice: project files that are not in it were added after the backup and are
    // removed, and those in it are copied back.
    const QStringList kept = ops.listFiles(bak, {});
    for (const QString& name : ops.listFiles(p, {}))
        if (!kept.contains(name))
            ok = ops.removeFile(p + u'/' + name) && ok;
    for (const QString& name : kept)
        if (name.compare(QLatin1String("counter.txt"), Qt::CaseInsensitive) != 0)
            ok = ops.copyFile(bak + u'/' + name, p + u'/' + name) && ok;
    for (const QString sub : {QStringLiteral("src"), QStringLiteral("obj"), QStringLiteral("prm")}) {
        const QString from = bak + u'/' + sub, to = p + u'/' + sub;
        // A subfolder that bak lacks did not exist when the backup was made, so the one in the
        // project is removed. A project backed up without prm has no prm again after the restore.
        if (!QFileInfo(from).isDir()) {
            ok = ops.removeTree(to) && ok;
            continue;
        }
        // The target is emptied before the copy, otherwise files added since the backup would
        // survive beside the restored ones.
        ok = emptyOrCreateFolder(to) && ok;
        ok = copyFolderTree(from, to) && ok;
    }
    return ok;
}

} // namespace kiv::graph

namespace {

const QString kTitle = QStringLiteral("Copy_Project_Files");

QString commonError(const QString& what) { return QStringLiteral("ERROR: \"") + what + QStringLiteral("\""); }

// The drawing number of entry gZNR_Index of the module type's list, "" when there is none.
QString chosenDrawingNumber()
{
    // Both indices are checked against their lists before use, because they are globals set
    // elsewhere and a negative or too large value would read outside the vector.
    if (gZNR_Index < 0 || gProduct_Index < 0 || gProduct_Index >= int(gProduct_List.size()))
        return {};
    const auto& list = gProduct_List[size_t(gProduct_Index)].ZNR_List;
    if (gZNR_Index >= int(list.size()))
        return {};
    return list[size_t(gZNR_Index)].ZNR;
}

// The state of a single run. An object is made for one call of go and then dropped, since
// m_backupMade is never set back.
class Run {
public:
    Run(const QString& p, uint8_t mode, bool keepVersion, bool chosenNumber)
        : m_p(p), m_mode(mode), m_keep(keepVersion), m_chosen(chosenNumber)
    {
    }
    int16_t go();

private:
    int16_t stop(const QString& text);
    bool carryCanData(const QString& target);

    QString m_p;
    uint8_t m_mode;
    bool m_keep, m_chosen;
    // Becomes true only once bak is complete. Until then stop must not restore, because a partial
    // bak would make restoreProjectFromBak delete project files that had not been copied yet.
    bool m_backupMade = false;
    // The two global values a run may overwrite before it fails. stop writes them back together
    // with the files so that memory and disk agree.
    QString m_keptCanVersion, m_keptChecksums;
};

// The common exit for a failed step: call it as "return stop(text)", since it always returns 4.
// Without a finished backup, as in mode 0, it only closes the databases and shows the message. A
// failed restore adds a second line naming bak.
int16_t Run::stop(const QString& text)
{
    // The databases are closed before the restore, because their files are among those that get
    // replaced and an open one could block that.
    if (gDB_Open)
        DB_ADO_Close_CANDP_IODEF();
    QString shown = text;
    if (m_backupMade) {
        gCANDP_DB_Version = m_keptCanVersion;
        gMCU_HW_DEF.MD5_Checksums = m_keptChecksums;
        if (!kiv::graph::restoreProjectFromBak(m_p))
            shown += QStringLiteral("\r\n") + commonError(m_p + QStringLiteral("/bak"));
    }
    P::msgBox(shown, P::Critical, kTitle);
    return 4;
}

// The project's CAN tables written into the fresh file, in one transaction.
bool Run::carryCanData(const QString& target)
{
    if (DB_ADO_Open_CANDP(target) != 0) {
        DB_ADO_Close_CANDP_IODEF();
        return false;
    }
    // Starts as a failure value, so a transaction that cannot begin is reported as failed without
    // any table being written.
    int16_t status = 3;
    {
        // The inner block ends the chain's life before the connection it works on is closed below.
        kiv::db::SaveChain chain({&gConn_CANDP});
        if (chain.begin()) {
            // The saves run in this order and the first non-zero status skips the rest. Each
            // status passes through note, so finish knows about a failure when it settles the
            // transaction.
            if (chain.note(DB_ADO_Save_CAN_DP()) == 0 && chain.note(DB_ADO_save_CAN_BLOCK_STR()) == 0
                && chain.note(DB_ADO_Save_Project_CAN_BAUDRATE()) == 0 && chain.note(DB_ADO_Save_CAN_GATEWAY_STR()) == 0)
                chain.note(DB_ADO_Save_CAN_DB_DATA_STR());
            status = chain.finish();
        }
    }
    DB_ADO_Close_CANDP_IODEF();
    return status == 0;
}

// Returns 0 on success and 4 from stop. The order of the steps matters: later ones use files that
// earlier ones put into src, and the digests can only be taken once those files are final.
int16_t Run::go()
{
    auto& ops = kiv::graph::projectFilePort();
    const QString c = kiv::graph::templateFolder();
    const QString d = gDataPath;
    const QString product = kiv::projectdb::currentProductName();
    const QString ioName = QStringLiteral("IO_DEF_") + product + QStringLiteral(".MDB");
    m_keptCanVersion = gCANDP_DB_Version;
    m_keptChecksums = gMCU_HW_DEF.MD5_Checksums;
    const bool update = m_mode == 1 || m_mode == 2;

    // 1, 2
    if (m_mode == 2 && DB_ADO_Load_Project_DB(m_p) != 0)
        return stop(LNG_Get_Text(304));
    // Taken again because the load in mode 2 may have replaced both values. A restore has to bring
    // back those of this project, not those of whatever was in memory before.
    m_keptCanVersion = gCANDP_DB_Version;
    m_keptChecksums = gMCU_HW_DEF.MD5_Checksums;
    QString z, r;
    if (m_mode == 1) {
        const QString chosenZ = chosenDrawingNumber();
        // The chosen number and revision count only when m_chosen is set and they are not empty.
        // Each falls back on its own to the value of the loaded project, so a chosen number can go
        // together with the old revision.
        z = m_chosen && !chosenZ.isEmpty() ? chosenZ : gMCU_HW_DEF.Project_ZNR;
        r = m_chosen && !gZNR_Rev.isEmpty() ? gZNR_Rev : gMCU_HW_DEF.Project_Rev;
        QString hw;
        // A local copy, so that a failed lookup leaves gMcuFamilyIndex alone. On success the
        // global is set before step 3 picks the templates by it.
        int16_t family = gMcuFamilyIndex;
        if (DB_ADO_Get_IO_DEF_ProdInfo(kiv::graph::resolvedPath(m_p + u'/' + ioName), hw, family, z, r) != 0)
            return stop(LNG_Get_Text(445));
        gMcuFamilyIndex = family;
    }
    // 3
    kiv::graph::FamilyTemplates t;
    if (!kiv::graph::familyTemplates(gMcuFamilyIndex, t))
        return stop(LNG_Get_Text(456) + QString::number(gMcuFamilyIndex));
    // 4
    if (m_mode == 0) {
        // The empty first entry creates the project folder itself, so the three subfolders have a
        // parent.
        for (const QString sub : {QString(), QStringLiteral("/src"), QStringLiteral("/obj"), QStringLiteral("/prm")})
            if (!ops.makeFolder(m_p + sub))
                return stop(commonError(m_p + sub));
    }
    // 5
    int16_t v = 0, u = 0;
    if (update) {
        QString err;
        if (Get_Library_Version_Code(m_p, v, u, err) != 0)
            return stop(LNG_Get_Text(411) + err);
        // With m_keep both versions are the same in all calls that follow. If v is 12 and u is 9,
        // they work with 12 and 12 instead of 12 and 9.
        if (m_keep)
            u = v;
        Check_Update_GraphCode_Devices(m_p, v, u);
        // The first half of the source update, which has to run while the old src is still there.
        // The second half, with 1 and v, follows in step 12 after the templates have been copied.
        if (Update_src_Files(0, u) != 0)
            return stop(LNG_Get_Text(446));
        const QString bak = m_p + QStringLiteral("/bak");
        if (QFileInfo(bak).exists()) {
            if (!ops.removeTree(bak))
                return stop(LNG_Get_Text(353));
            QThread::msleep(100);
        }
        if (!ops.makeFolder(bak))
            return stop(commonError(bak));
        for (const QString& name : ops.listFiles(m_p, {}))
            if (!ops.copyFile(m_p + u'/' + name, bak + u'/' + name)) {
                // bak is removed on a failure in this part, so no incomplete backup is left to be
                // taken for a full one. Nothing in the project has been emptied yet.
                ops.removeTree(bak);
                return stop(LNG_Get_Text(315) + m_p + QStringLiteral("/*") + LNG_Get_Text(316) + bak);
            }
        // Written after the file copies, so it replaces a counter.txt that came over from the
        // project folder.
        if (!kiv::graph::writeProjectTextFile(bak + QStringLiteral("/counter.txt"), {kiv::graph::projectNowText(), QStringLiteral("0")})) {
            ops.removeTree(bak);
            return stop(commonError(bak + QStringLiteral("/counter.txt")));
        }
        for (const QString sub : {QStringLiteral("src"), QStringLiteral("obj"), QStringLiteral("prm")}) {
            const QString from = kiv::graph::resolvedPath(m_p + u'/' + sub);
            // A missing subfolder is skipped rather than treated as an error, and the restore
            // reads its absence from bak as "was not there".
            if (QFileInfo(from).isDir() && !kiv::graph::copyFolderTree(from, bak + u'/' + sub)) {
                ops.removeTree(bak);
                return stop(commonError(from));
            }
        }
        // The turning point of an update: from here the project's own folders are emptied, and
        // each later stop puts the backup back.
        m_backupMade = true;
        if (!kiv::graph::emptyOrCreateFolder(m_p + QStringLiteral("/src")))
            return stop(LNG_Get_Text(305));
        // These two hold the project's generated code, not template content, so they are fetched
        // from bak into the emptied src. A project without them continues without an error.
        for (const QString name : {QStringLiteral("graph_code.c"), QStringLiteral("graph_defines.h")}) {
            const QString kept = bak + QStringLiteral("/src/") + name;
            if (QFileInfo(kept).isFile() && !ops.copyFile(kept, m_p + QStringLiteral("/src/") + name))
                return stop(LNG_Get_Text(305));
        }
        if (!kiv::graph::emptyOrCreateFolder(m_p + QStringLiteral("/prm")))
            return stop(LNG_Get_Text(306));
        if (!kiv::graph::emptyOrCreateFolder(m_p + QStringLiteral("/obj")))
            return stop(LNG_Get_Text(307));
    }
    // 6
    const QString srcTemplates = kiv::graph::resolvedPath(c + u'/' + t.sourceFolder);
    const QString srcError = LNG_Get_Text(312) + c + u'/' + t.sourceFolder + u'/' + LNG_Get_Text(313) + m_p + QStringLiteral("/src/");
    if (!QFileInfo(srcTemplates).isDir())
        return stop(srcError);
    // src must exist by now, created in step 4 or emptied in step 5. The user_code files copied
    // here are the ones the next step compares with the user's.
    for (const QString& name : ops.listFiles(srcTemplates, {}))
        if (!ops.copyFile(srcTemplates + u'/' + name, m_p + QStringLiteral("/src/") + name))
            return stop(srcError);
    // 7, 8
    const QString checksums = gMCU_HW_DEF.MD5_Checksums;
    // The stored digests are read before gMCU_HW_DEF.MD5_Checksums is overwritten further down.
    // They describe the user files as they were at the last run.
    const QString storedC = kiv::graph::storedDigest(checksums, QStringLiteral("user_code.c"));
    const QString storedH = kiv::graph::storedDigest(checksums, QStringLiteral("user_code.h"));
    const QString storedL = kiv::graph::storedDigest(checksums, QStringLiteral("compiler_linker.txt"));
    const int16_t oldVersion = m_mode == 0 ? 0 : u;
    const QString userC = kiv::graph::resolvedPath(m_p + QStringLiteral("/user_code.c"));
    const QString userH = kiv::graph::resolvedPath(m_p + QStringLiteral("/user_code.h"));
    // Only the result 21 counts as replaced. It decides in step 15 whether the digest is taken
    // anew from the file or the stored one is carried on.
    const bool replacedC =
        Move_File_Backward(m_p + QStringLiteral("/src/user_code.c"), userC, 9, storedC, true, 1, oldVersion) == 21;
    const bool replacedH =
        Move_File_Backward(m_p + QStringLiteral("/src/user_code.h"), userH, 9, storedH, true, 2, oldVersion) == 21;
    // 9, 10
    const QString options = kiv::graph::resolvedPath(m_p + QStringLiteral("/compiler_linker.txt"));
    // Has to come before Create_Compile_Link_File, which writes the options file that this call
    // deals with.
    Move_File_Backward_MD5(options, 2, storedL, true, true, true);
    if (Create_Compile_Link_File(m_p) != 0)
        return stop(LNG_Get_Text(426) + m_p);
    // 11
    const QString lib = kiv::graph::resolvedPath(c + u'/' + t.objectFolder + u'/' + t.libraryFile);
    // The target name is fixed whatever the template is called: for family 6, project_DZ128.lib
    // arrives as obj/project.lib.
    if (!ops.copyFile(lib, m_p + QStringLiteral("/obj/project.lib")))
        return stop(LNG_Get_Text(310) + c + u'/' + t.objectFolder + u'/' + t.libraryFile + LNG_Get_Text(311) + m_p
                    + QStringLiteral("/obj/"));
    // 12
    if (m_mode == 0) {
        const QString schematic = kiv::graph::resolvedPath(c + QStringLiteral("/_empty/") + kiv::graph::schematicTemplateName(gEagleVersionSet));
        if (!QFileInfo(schematic).isFile())
            return stop(LNG_Get_Text(314) + schematic);
        const QString target = m_p + u'/' + gProjectName + QStringLiteral(".sch");
        if (!ops.copyFile(schematic, target))
            return stop(LNG_Get_Text(308) + schematic + LNG_Get_Text(309) + target);
        // Fails when src already holds graph_code.c or graph_defines.h. As the templates were
        // copied in step 6, a source template folder containing either file would stop every new
        // project here.
        if (Save_Default_Graphcode(m_p, gProjectName) != 0)
            return stop(LNG_Get_Text(377));
    } else if (Update_src_Files(1, v) != 0) {
        return stop(LNG_Get_Text(447));
    }
    // 13
    const QString prmFolder = kiv::graph::resolvedPath(c + u'/' + t.paramFolder);
    if (!QFileInfo(prmFolder).isDir())
        return stop(LNG_Get_Text(317) + c + u'/' + t.paramFolder);
    // As with the library, the name in the project is fixed, so Project_DZ128.prm becomes
    // prm/Project.prm.
    if (!ops.copyFile(kiv::graph::resolvedPath(prmFolder + u'/' + t.paramFile), m_p + QStringLiteral("/prm/Project.prm")))
        return stop(LNG_Get_Text(354) + c + u'/' + t.paramFolder + u'/' + LNG_Get_Text(355) + m_p + QStringLiteral("/prm/"));
    // 14
    const QString systemCan = kiv::graph::resolvedPath(d + QStringLiteral("/CAN_DP.MDB"));
    if (!QFileInfo(systemCan).isFile())
        return stop(LNG_Get_Text(321) + d + QStringLiteral("/CAN_DP.MDB"));
    const QString projectCan = kiv::graph::resolvedPath(m_p + QStringLiteral("/CAN_DP.MDB"));
    if (!QFileInfo(projectCan).isFile()) {
        if (!ops.copyFile(systemCan, m_p + QStringLiteral("/CAN_DP.MDB")))
            return stop(commonError(m_p + QStringLiteral("/CAN_DP.MDB")));
    } else {
        int16_t systemVersion = 0;
        // An update renews the file only if the system version could be read and is higher. A
        // stored "12" against 13 is older, while "13" against 13 is not. Empty or non-numeric text
        // converts to 0 and so counts as older than any positive version.
        const bool older = update && DB_ADO_Get_CANDP_Version(d, systemVersion) == 0
                           && gCANDP_DB_Version.trimmed().toDouble() < systemVersion;
        // A new project never takes tables that were not loaded from it: its file is made fresh.
        if (older || m_mode == 0) {
            // Tested ahead of the copy so that a locked file gets its own message with its path
            // instead of the general copy error.
            if (!ops.fileUnlocked(projectCan))
                return stop(commonError(QStringLiteral("Permission denied")) + QStringLiteral("\r\n") + LNG_Get_Text(412)
                            + projectCan + LNG_Get_Text(413));
            if (!ops.copyFile(systemCan, projectCan))
                return stop(commonError(projectCan));
            if (older) {
                // Set before the tables are written. If carryCanData fails, stop returns the old
                // number, which works because older implies an update and therefore a finished
                // backup.
                gCANDP_DB_Version = QString::number(systemVersion);
                if (!carryCanData(projectCan))
                    return stop(LNG_Get_Text(318));
            }
        }
    }
    // 15
    QString digestC = storedC, digestH = storedH, digestL;
    if (replacedC)
        Get_File_MD5(userC, digestC);
    if (replacedH)
        Get_File_MD5(userH, digestH);
    if (Get_File_MD5(m_p + QStringLiteral("/compiler_linker.txt"), digestL) != 0)
        return stop(LNG_Get_Text(427) + m_p + QStringLiteral("/compiler_linker.txt"));
    const QString list = kiv::graph::digestList(digestC, digestH, digestL);
    // 16
    if (m_chosen && (!z.isEmpty() || !r.isEmpty()) && (z != gMCU_HW_DEF.Project_ZNR || r != gMCU_HW_DEF.Project_Rev))
        gMCU_HW_DEF.MD5_Checksums = list;
    // 17
    const QString systemIo = kiv::graph::resolvedPath(d + u'/' + ioName);
    if (!QFileInfo(systemIo).isFile())
        return stop(LNG_Get_Text(319) + d + u'/' + ioName);
    const QString projectIo = kiv::graph::resolvedPath(m_p + u'/' + ioName);
    int16_t status = 0;
    if (QFileInfo(projectIo).isFile()) {
        if (!ops.fileUnlocked(projectIo))
            return stop(commonError(QStringLiteral("Permission denied")) + QStringLiteral("\r\n") + LNG_Get_Text(414) + projectIo
                        + LNG_Get_Text(415));
    }
    // This overwrites the project's IO_DEF file completely. In an update its data survives only in
    // the globals and in bak, which is why the project must have been loaded before.
    if (!ops.copyFile(systemIo, projectIo))
        return stop(commonError(projectIo));
    if (update) {
        // In mode 2 both are still empty here and take the loaded project's own number and
        // revision.
        if (z.isEmpty())
            z = gMCU_HW_DEF.Project_ZNR;
        if (r.isEmpty())
            r = gMCU_HW_DEF.Project_Rev;
        // The kept project texts go back into the fresh file: they carry the new digests.
        gMCU_HW_DEF.MD5_Checksums = list;
        status = kiv::projectdb::createVariantKeepingUserData(projectIo, list, z, r);
    } else {
        // A new project has no user data to keep, so it takes number and revision straight from
        // the current selection. The number may be empty.
        status = DB_ADO_Create_IO_DEF_Variant(projectIo, list, chosenDrawingNumber(), gZNR_Rev);
    }
    // Done before the status is tested, so the file is closed on success as well as on failure.
    if (gDB_Open)
        DB_ADO_Close_CANDP_IODEF();
    if (status != 0)
        return stop(LNG_Get_Text(320));
    // 18
    if (m_mode == 1) {
        int16_t s = DB_ADO_Open_CANDP_IODEF(gProjectFolder);
        // Reads the new definitions back into memory. The first non-zero status, including one
        // from opening, skips the remaining reads.
        for (auto read : {DB_ADO_Read_MCU_HW_def, DB_ADO_Read_PORT_PIN_DEF_STR, DB_ADO_Read_ANALOG_PIN_DEF_STR,
                          DB_ADO_Read_CAN_BAUDRATEN_DEF, DB_ADO_Read_PWM_PIN_DEF_STR, DB_ADO_Read_COMMON_PIN_DEF_STR,
                          DB_ADO_Read_VARIANTEN_DEF_STR})
            if (s == 0)
                s = read();
        DB_ADO_Close_CANDP_IODEF();
    }
    // 19
    QString err;
    // Read from the folder only now, when the new library and sources are in place, so the global
    // shows the version after the copy.
    gProjectLibVersion = Get_Library_Version_Folder(m_p, 0, err);
    gProjectUpdated = 1;
    return 0;
}

} // namespace

// Returns 0 on success and 4 after a message. keepVersion and chosenNumber are copied into the
// run, so the caller's variables keep their values.
int16_t Copy_Project_Files(const QString& projectFolder, uint8_t mode, bool, bool& keepVersion, bool& chosenNumber)
{
    // Refused before anything is touched, since go would take neither the creating nor the
    // updating path completely.
    if (mode > 2) {
        P::msgBox(commonError(QStringLiteral("Invalid mode ") + QString::number(mode)), P::Critical, kTitle);
        return 4;
    }
    // cleanPath drops a trailing slash and doubled ones, which matters because all paths below are
    // made by adding "/" and a name to it.
    Run run(QDir::cleanPath(projectFolder), mode, keepVersion, chosenNumber);
    return run.go();
}

// Writes an empty program that compiles in place of generated code: graph_code.c first, then
// graph_defines.h. It never overwrites: an existing file gives 4 without a message of its own,
// while a failed write shows one and gives 4. The folder src must already exist.
int16_t Save_Default_Graphcode(const QString& projectFolder, const QString& n)
{
    const QString code = kiv::graph::resolvedPath(projectFolder + QStringLiteral("/src/graph_code.c"));
    if (QFileInfo(code).exists())
        return 4;
    // Taken once so that both files carry the same time.
    const QString when = kiv::graph::projectNowText();
    const QStringList codeLines{
        QStringLiteral("//#####################################################"),
        QStringLiteral("//#           Generated code"),
        QStringLiteral("//#  Project name: ") + n + QStringLiteral(".sch"),
        QStringLiteral("//#  Code generated: ") + when,
        QStringLiteral("//#####################################################"),
        QString(),
        QStringLiteral("#include \"graph_includes.h\""),
        QString(),
        QStringLiteral("// MEMBITARRAY_INDICES = 1     // index 0 - 0"),
        QStringLiteral("// MEM16ARRAY_INDICES = 0      // index 1 - 0"),
        QStringLiteral("// MEM32ARRAY_INDICES = 0      // index 1 - 0"),
        QStringLiteral("// CONST32ARRAY_INDICES = 0    // index 1 - 0"),
        QString(),
        QStringLiteral("uint8 membitarray[MEMBITARRAY_SIZE];            // size: 1"),
        QStringLiteral("uint16 mem16array[MEM16ARRAY_SIZE];             // size: 1"),
        QStringLiteral("GRAPH_LONG mem32array[MEM32ARRAY_SIZE];         // size: 1"),
        QStringLiteral("uint8 i2c_array[I2C_ARRAY_SIZE][I2C_BYTE_SIZE]; // size: 0"),
        QStringLiteral("const GRAPH_LONG const32array[CONST32ARRAY_SIZE] = {0}; // size: 1"),
        QString(),
        QStringLiteral("uint16 graph_cycle_time = 10;"),
        QString(),
        QStringLiteral("void graphcode_init(void)"),
        QStringLiteral("{"),
        QStringLiteral("}"),
        QString(),
        QString(),
        QStringLiteral("void graphcode(void)"),
        QStringLiteral("{"),
        QStringLiteral("}"),
        QString(),
    };
    const auto failed = [&](const QString& path) {
        P::msgBox(commonError(path), P::Critical, QStringLiteral("Save_Default_Graphcode"));
        return int16_t(4);
    };
    if (!kiv::graph::writeProjectTextFile(projectFolder + QStringLiteral("/src/graph_code.c"), codeLines))
        return failed(projectFolder + QStringLiteral("/src/graph_code.c"));
    const QString defines = kiv::graph::resolvedPath(projectFolder + QStringLiteral("/src/graph_defines.h"));
    if (QFileInfo(defines).exists())
        return 4;
    // Each _SIZE is 1 even where the matching _INDICES is 0, because standard C has no arrays of
    // length zero and graph_code.c declares an array with each of them. The names must stay in
    // step with those used in codeLines.
    const QStringList defineLines{
        QStringLiteral("#ifndef _GRAPH_DEFINES_H_"),
        QStringLiteral("#define _GRAPH_DEFINES_H_"),
        QStringLiteral("/*--------------------------------------------------------------------------*/"),
        QStringLiteral("/** \\file     graph_defines.h"),
        QStringLiteral("*   \\brief    Generated code from FUP"),
        QStringLiteral("*             Project name: ") + n + QStringLiteral(".sch"),
        QStringLiteral("*"),
        QStringLiteral("*   \\date     ") + when,
        QStringLiteral("*"),
        QStringLiteral("*   \\platform HCS08DZ / HCS12XE / HCS12XD"),
        QStringLiteral("* --------------------------------------------------------------------------"),
        QStringLiteral("*   \\defgroup Name      graph_func"),
        QStringLiteral("* --------------------------------------------------------------------------*/"),
        QString(),
        QStringLiteral("#define MEMBITARRAY_INDICES  1"),
        QStringLiteral("#define MEM16ARRAY_INDICES   0"),
        QStringLiteral("#define MEM32ARRAY_INDICES   0"),
        QStringLiteral("#define CONST32ARRAY_INDICES 0"),
        QString(),
        QStringLiteral("#define MEMBITARRAY_SIZE     1"),
        QStringLiteral("#define MEM16ARRAY_SIZE      1"),
        QStringLiteral("#define MEM32ARRAY_SIZE      1"),
        QStringLiteral("#define CONST32ARRAY_SIZE    1"),
        QString(),
        QStringLiteral("#define I2C_ARRAY_SIZE       1"),
        QStringLiteral("#define I2C_BYTE_SIZE        1"),
        QStringLiteral("//#define I2C_AKTIV"),
        QString(),
        QStringLiteral("//#define MODBUS_AKTIV"),
        QStringLiteral("//#define MODBUS_MODE 0                 // 0 = Noxil 1 = KORVAL HW"),
        QString(),
        QStringLiteral("//#define PWM_ANALOG_IO_TICK            // If PWM_CONTROL, KEST_CAN_60A or CAN_FULLBRIDGE is used"),
        QString(),
        QStringLiteral("//#define PORT_INTERRUPT_ACTIVE         // Activate the calculation on port interrupt (FREQUENCY_CNT or INCREMENTAL ENCODER)"),
        QString(),
        QStringLiteral("#endif"),
    };
    if (!kiv::graph::writeProjectTextFile(projectFolder + QStringLiteral("/src/graph_defines.h"), defineLines))
        return failed(projectFolder + QStringLiteral("/src/graph_defines.h"));
    return 0;
}
