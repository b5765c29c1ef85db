/*
 * Compares the versions of the program's templates and databases with those of an opened project
 * and, when the project is behind and the user agrees, hands it to Copy_Project_Files. A project
 * whose I/O database is newer can first replace the system's copy, which is prepared in a
 * temporary file while the global hardware record is borrowed and then restored. The migration
 * hint reads two global flags that the check clears at its start, so it belongs after the check.
 * Pruning of bak/ works on its own from the counter file.
 */
#include "graph/project/library_check.h"

#include "graph/project/copy_project_files.h"
#include "graph/project/library_version.h"
#include "graph/project/project_file_ops.h"
#include "graph/project/project_globals.h"
#include "graph/project/project_update_port.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/module_types.h"
#include "projectdb/project_db.h"
#include "shell/prompt/msg_box.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFileInfo>

namespace P = kiv::prompt;

namespace {

const QString kTitle = QStringLiteral("Check_Library_Version");

void status(const QString& text) { kiv::graph::projectUpdatePort().appendStatusLine(text); }

// The project's I/O definition database made the system's: a copy in the data folder,
// cleared of the project's texts, digests and script, replaces the system file. 0 or 3.
int16_t updateSystemDatabase(const QString& projectIo, const QString& systemIo)
{
    auto& ops = kiv::graph::projectFilePort();
    // The copy sits beside the system file and is fully prepared there; the system file is
    // replaced only by the final rename, so a failure before that leaves it unchanged.
    const QString temp = systemIo + QStringLiteral(".updating");
    if (!ops.copyFile(projectIo, temp)) {
        ops.removeFile(temp);
        return 3;
    }
    // The steps below load and clear the global hardware record, which describes the open project.
    // Without this copy the project would lose its texts, digests and script in memory.
    const MCU_HW_DEF_STR keep = gMCU_HW_DEF;
    const int16_t family = gMcuFamilyIndex;
    int16_t s = DB_ADO_Open_IODEF(temp);
    if (s == 0)
        s = DB_ADO_Read_MCU_HW_def();
    if (s == 0) {
        gMCU_HW_DEF.Project_User_Text.clear();
        gMCU_HW_DEF.MD5_Checksums.clear();
        gMCU_HW_DEF.Project_Script_Text.clear();
        gMCU_HW_DEF.Project_Script_Text_Active = 0;
        s = DB_ADO_Save_MCU_HW_def();
    }
    // Closed whether or not the steps above worked, and before the file is renamed.
    DB_ADO_Close_CANDP_IODEF();
    // The row's saver leaves the project texts alone; they are cleared the same way.
    if (s == 0)
        s = DB_ADO_Save_MCU_HW_def_Project_Info(temp, 0);
    if (s == 0)
        s = DB_ADO_Save_MCU_HW_def_Project_Info(temp, 1);
    // Restored on success and failure alike, before the rename can change the status.
    gMCU_HW_DEF = keep;
    gMcuFamilyIndex = family;
    if (s == 0 && !ops.renameFile(temp, systemIo))
        s = 3;
    // After a successful rename nothing is left under this name, which counts as removed; after a
    // failure this deletes the partly prepared copy.
    ops.removeFile(temp);
    return s;
}

} // namespace

int16_t Check_Library_Version(const QString& projectFolder, int16_t& forced)
{
    // 6 stands until an update succeeds (0) or is declined (7), so each early return below reports
    // that nothing was updated.
    int16_t result = 6;
    // Cleared before the first return, so Show_Usercode_Update_Info cannot report a migration from
    // an earlier run.
    gUsercodeCUpdated = 0;
    gUsercodeHUpdated = 0;
    const QString p = projectFolder;
    const QString d = gDataPath;
    const QString ioName = QStringLiteral("IO_DEF_") + kiv::projectdb::currentProductName() + QStringLiteral(".MDB");
    const QString systemIo = kiv::graph::resolvedPath(d + u'/' + ioName);
    const QString projectIo = kiv::graph::resolvedPath(p + u'/' + ioName);

    int16_t v = -1, u = 0;
    QString err;
    const int16_t codeStatus = Get_Library_Version_Code(p, v, u, err);
    int16_t systemCan = 0, projectCan = 0, systemIoVersion = 0, projectIoVersion = 0;
    // Starts as a failure and becomes 0 only when the whole chain of version reads succeeds. Each
    // read runs only if the one before it gave 0, so no comparison uses a version that was not
    // read.
    int16_t dbStatus = 3;
    if (codeStatus == 0) {
        QString sums;
        dbStatus = DB_ADO_Get_CANDP_Version(d, systemCan);
        if (dbStatus == 0)
            dbStatus = DB_ADO_Get_CANDP_Version(p, projectCan);
        if (dbStatus == 0)
            dbStatus = DB_ADO_Get_IO_DEF_Version(systemIo, systemIoVersion, sums);
        if (dbStatus == 0)
            dbStatus = DB_ADO_Get_IO_DEF_Version(projectIo, projectIoVersion, sums);
        // Only Yes replaces the system database; No and Cancel both go on with the check. The
        // version numbers are not read again: with project 12 and system 10, the later test 10 >
        // 12 stays false, so this database alone never makes an update due.
        if (dbStatus == 0 && projectIoVersion > systemIoVersion) {
            const int answer = P::msgBox(LNG_Get_Text(388) + QString::number(projectIoVersion) + LNG_Get_Text(389)
                                             + QString::number(systemIoVersion) + LNG_Get_Text(390),
                                         P::YesNoCancel, kTitle);
            if (answer == P::Yes)
                dbStatus = updateSystemDatabase(projectIo, systemIo);
        }
    }
    if (v < 0) {
        P::msgBox(err, P::Critical, kTitle);
        return result;
    }
    if (dbStatus != 0) {
        P::msgBox(LNG_Get_Text(278), P::Critical, kTitle);
        return result;
    }
    // One older part is enough, and forced == 1 needs none. A project without a readable library
    // version has u = 0, so a program version of 12 makes it due.
    const bool due = forced == 1 || v > u || systemCan > projectCan || systemIoVersion > projectIoVersion;
    if (due) {
        const QString lock = kiv::graph::resolvedPath(p + QStringLiteral("/lock.txt"));
        // lock.txt silences only the automatic offer; the forced call goes past it.
        if (forced != 1 && QFileInfo(lock).exists()) {
            status(LNG_Get_Text(285));
            return result;
        }
        if (kiv::graph::projectUpdatePort().systemBoxOnScreen())
            return result;
        const QString versions = QStringLiteral("\r\n\r\nsrc/obj: v") + QString::number(u) + QStringLiteral(" => v") + QString::number(v)
                                 + QStringLiteral("\r\nCAN_DP: v") + QString::number(projectCan) + QStringLiteral(" => v")
                                 + QString::number(systemCan) + QStringLiteral("\r\nIO_DEF: v") + QString::number(projectIoVersion)
                                 + QStringLiteral(" => v") + QString::number(systemIoVersion) + QStringLiteral("\r\n\r\n");
        int32_t defaultButton = 2;
        int32_t button = 0;
        // The forced box has two buttons and the automatic one three, so button 3, which writes
        // lock.txt, can come only from the automatic offer. Button 2 is preset in both.
        if (forced == 1)
            button = frmMsgBox::MsgCstm(LNG_Get_Text(378) + versions + LNG_Get_Text(379), kTitle, 4, defaultButton, false, false,
                                        QString(), false, {LNG_Get_Text(433), LNG_Get_Text(434)});
        else
            button = frmMsgBox::MsgCstm(LNG_Get_Text(279) + versions + LNG_Get_Text(280), kTitle, 4, defaultButton, false, false,
                                        QString(), true, {LNG_Get_Text(281), LNG_Get_Text(282), LNG_Get_Text(435)});
        if (button == 1) {
            // Notes already in the folder are dealt with before the update: Yes opens them, No
            // deletes them. The file is looked up again afterwards to show the notes present then.
            const QString notes = kiv::graph::resolvedPath(p + QStringLiteral("/Update_Changes.txt"));
            if (QFileInfo(notes).isFile()) {
                if (P::msgBox(LNG_Get_Text(333) + QStringLiteral("\r\n") + LNG_Get_Text(334), P::YesNo,
                              QStringLiteral("OpenProject")) == P::Yes)
                    kiv::graph::projectUpdatePort().openFileWithProgram(notes);
                else
                    kiv::graph::projectFilePort().removeFile(notes);
            }
            bool keep = false, chosen = false;
            // Mode 1 stands for the open project. A nonzero return leaves the result at 6, so a
            // caller can tell a failed update from a declined one.
            if (Copy_Project_Files(p, 1, false, keep, chosen) == 0) {
                status(LNG_Get_Text(262));
                result = 0;
                const QString fresh = kiv::graph::resolvedPath(p + QStringLiteral("/Update_Changes.txt"));
                if (QFileInfo(fresh).isFile())
                    kiv::graph::projectUpdatePort().showLogFile(fresh);
            } else {
                status(LNG_Get_Text(272));
            }
        } else {
            // Whatever is not button 1 counts as declined. Button 3 also writes lock.txt, which
            // stops later automatic offers at the test above; if writing fails, a box appears and
            // the result is still 7.
            result = 7;
            status(LNG_Get_Text(263));
            if (button == 3
                && !kiv::graph::writeProjectTextFile(p + QStringLiteral("/lock.txt"),
                                                     {LNG_Get_Text(283), LNG_Get_Text(284) + kiv::graph::projectNowText()}))
                P::msgBox(QStringLiteral("ERROR: \"") + p + QStringLiteral("/lock.txt\""), P::Critical, kTitle);
        }
        return result;
    }
    // Reached only when nothing is due: the project's sources are newer than the templates. The
    // user is informed and the project stays unchanged.
    if (v < u)
        P::msgBox(LNG_Get_Text(438) + QString::number(u) + LNG_Get_Text(439) + QString::number(v) + LNG_Get_Text(440) + gProgramTitle
                      + LNG_Get_Text(441) + QString::fromLatin1(kProgramVersion) + LNG_Get_Text(442) + gProgramTitle
                      + LNG_Get_Text(443),
                  P::Information, kTitle);
    return result;
}

QString Show_Usercode_Update_Info(int16_t leadingBreak)
{
    QStringList files;
    if (gUsercodeCUpdated)
        files << QStringLiteral("user_code.c");
    if (gUsercodeHUpdated)
        files << QStringLiteral("user_code.h");
    if (files.isEmpty())
        return {};
    QString text = leadingBreak ? QStringLiteral("\r\n\r\n") : QString();
    return text + LNG_Get_Text(458) + files.join(QStringLiteral(", ")) + LNG_Get_Text(459) + QStringLiteral("\r\n") + LNG_Get_Text(460);
}

int16_t Check_Update_bak_Folder(const QString& projectFolder)
{
    const QString bak = kiv::graph::resolvedPath(projectFolder + QStringLiteral("/bak"));
    const QString counter = kiv::graph::resolvedPath(bak + QStringLiteral("/counter.txt"));
    // Without the counter file bak/ is left alone, however old it is.
    if (!QFileInfo(counter).isFile())
        return 6;
    QStringList lines;
    kiv::graph::readProjectTextFile(counter, lines);
    const QString date = lines.value(0);
    bool ok = false;
    // A missing or unreadable second line counts as 0, so counting starts again at 1 instead of
    // the folder being removed.
    const int count = lines.value(1).trimmed().toInt(&ok);
    const auto failed = [&](const QString& what) {
        P::msgBox(QStringLiteral("ERROR: \"") + what + QStringLiteral("\""), P::Critical, QStringLiteral("Check_Update_bak_Folder"));
        return int16_t(6);
    };
    // From a count of 0, five openings store 1 to 5 and the sixth finds 5 and removes the folder.
    // The date in the first line is carried over and set to the present only when empty.
    if ((ok ? count : 0) < 5) {
        if (!kiv::graph::writeProjectTextFile(counter, {date.isEmpty() ? kiv::graph::projectNowText() : date,
                                                        QString::number((ok ? count : 0) + 1)}))
            return failed(counter);
    } else if (!kiv::graph::projectFilePort().removeTree(bak)) {
        return failed(bak);
    }
    return 6;
}
