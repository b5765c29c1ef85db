/*
 * Brings I/O definition databases to the layout of a template by reading a source into
 * program-wide globals and writing them into a copy of the template, which then takes the source's
 * name. mIO_DEF_updaten() does this for one chosen file, with questions and a backup beside it;
 * mIO_DEF_updaten_ALL() does it for the matching files of a folder, copying each into a new
 * subfolder first. Both go through update_io_def_database(), whose order matters: read and close
 * the source, save and close the copy, then rename. The open dialog and the file work come from
 * replaceable ports.
 */
#include "graph/editors/iodef/io_def_upgrade.h"

#include "platform/state/port.h"

#include "graph/editors/iodef/io_def_file_ops.h"
#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/analog_pin_def.h"
#include "projectdb/common_pin_def.h"
#include "projectdb/dbaccess/save_chain.h"
#include "projectdb/index_tables.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/module_types.h"
#include "projectdb/port_pin_def.h"
#include "projectdb/project_db.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/pwm_pin_def.h"
#include "projectdb/varianten_def.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/helpers/main_services.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFileInfo>

using namespace kiv::prompt;

namespace kiv::iodef {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTemplateName = QStringLiteral("IO_DEF_MUSTER.MDB");
const QString kOldFolderName = QStringLiteral("OLD_IO_DEFs");
const QString kFilter = QStringLiteral("MS-Access Datei (*.mdb) | *.mdb");

// the main window's open dialog
IoDefUpgradePort defaults()
{
    IoDefUpgradePort p;
    p.chooseOpenFile = [](const IoDefFileChoice& c) {
        return kiv::dialogs::chooseOpenFile(kiv::shell::mainWindow(), c.title, c.filter, c.defaultExt, c.startFolder,
                                            QString());
    };
    return p;
}
using Slot = kiv::state::PortSlot<IoDefUpgradePort, defaults>;
IoDefUpgradePort& portStore() { return Slot::get(); }

// Gives no value when no dialog function is set; the callers then end without a message.
std::optional<QString> chooseFile(int16_t titleId, const QString& startFolder)
{
    const auto& choose = portStore().chooseOpenFile;
    if (!choose)
        return std::nullopt;
    return choose(IoDefFileChoice{LNG_Get_Text(titleId), kFilter, QStringLiteral("mdb"), startFolder});
}

QString joined(const QString& folder, const QString& name) { return kiv::projectdb::joinPath(folder, name); }

void errorBox(const QString& text, const QString& title) { msgBox(text, OkOnly | Critical, title); }
void noticeBox(const QString& text, const QString& title) { msgBox(text, OkOnly | Information, title); }

// A failure of the file work inside the upgrade.
void fileFailure(const QString& what)
{
    errorBox(QStringLiteral("ERROR : \"%1\"").arg(what), QStringLiteral("update_io_def_database"));
}

// Writes every table but the baud definitions into the open copy, in one transaction.
bool saveAllTables()
{
    kiv::db::SaveChain chain({&gConn_IODEF});
    if (!chain.begin())
        return false;
    using Saver = int16_t (*)();
    // The first save that returns non-zero ends the loop, so later tables are not tried; the
    // overall result comes from finish().
    for (Saver s : {DB_ADO_Save_MCU_HW_def, DB_ADO_Save_PORT_PIN_DEF_STR, DB_ADO_Save_ANALOG_PIN_DEF_STR,
                    DB_ADO_Save_PWM_PIN_DEF_STR, DB_ADO_Save_EEPROM_INDEX_DEF_STR, DB_ADO_Save_USERVAR_INDEX_DEF_STR,
                    DB_ADO_Save_COMMON_PIN_DEF_STR, DB_ADO_Save_VARIANTEN_DEF_STR, DB_ADO_Save_ZNR_TNR_DEF_STR})
        if (chain.note(s()) != 0)
            break;
    return chain.finish() == 0;
}

} // namespace

void setIoDefUpgradePort(IoDefUpgradePort port) { Slot::set(std::move(port)); }
IoDefUpgradePort& ioDefUpgradePort() { return Slot::get(); }
void resetIoDefUpgradePort() { Slot::reset(); }

// The copy sits in the source's folder, so the final rename stays in one folder, and its ending
// keeps it out of the IO_DEF_*.MDB list of a later batch.
QString upgradeTempPath(const QString& sourcePath) { return sourcePath + QStringLiteral(".upgrade"); }

// Expects a path with a four-character ending: "IO_DEF_A.MDB" gives "IO_DEF_A_OLD.MDB".
QString upgradeBackupPath(const QString& sourcePath) { return sourcePath.left(sourcePath.size() - 4) + QStringLiteral("_OLD.MDB"); }

// Refuses both separators and the two relative names, so the joined path stays directly in the
// given folder. An empty name passes; mIO_DEF_updaten_ALL() tests for that before.
bool plainFolderName(const QString& name)
{
    return !name.contains(u'/') && !name.contains(u'\\') && name != QStringLiteral(".") && name != QStringLiteral("..");
}

} // namespace kiv::iodef

using namespace kiv::iodef;

// Returns 0 when the source was replaced, 6 when it was left alone because its version is not
// older than the template's, and 3 for a failure or a cancelled question. Mode "1" asks questions
// and keeps a backup beside the source; other values ask nothing, though error boxes still appear.
int16_t update_io_def_database(const QString& templatePath, const QString& sourcePath, const QString& mode)
{
    const QString title = QStringLiteral("update_io_def_database");
    const bool interactive = mode == QStringLiteral("1");
    IoDefFilePort& files = ioDefFilePort();

    if (DB_ADO_Open_IODEF(sourcePath) != 0) {
        errorBox(LNG_Get_Text(2229) + sourcePath + u'.', title);
        return 3;
    }
    const int16_t read = DB_ADO_Read_All_IODEF();
    // Closed before the result is tested, so the connection is released on both paths and is free
    // for the template copy later.
    DB_ADO_Close_CANDP_IODEF();
    if (read != 0) {
        errorBox(LNG_Get_Text(2334) + sourcePath + u'.', title);
        return 3;
    }
    int16_t templateVersion = 0;
    QString checksums;
    if (DB_ADO_Get_IO_DEF_Version(templatePath, templateVersion, checksums) != 0) {
        errorBox(LNG_Get_Text(2237), title);
        return 3;
    }
    if (templateVersion <= 5)
        return 3;

    // Text that is no number gives 0 and so counts as older. With template version 7, a source of
    // "6" goes on, while "7" and "8" need a Yes in interactive mode and end with 6 otherwise.
    const double sourceVersion = gMCU_HW_DEF.DB_Version.trimmed().toDouble();
    const QString tv = QString::number(templateVersion);
    bool asked = false;
    if (sourceVersion >= templateVersion) {
        bool yes = false;
        if (interactive) {
            asked = true;
            QString question;
            if (sourceVersion == templateVersion)
                question = QStringLiteral("Die neue Datenbank hat kein neueres Format! Beide haben die Version ") + tv
                    + u'.' + kCrLf + LNG_Get_Text(2309);
            else
                question = LNG_Get_Text(2306) + tv + LNG_Get_Text(2307) + gMCU_HW_DEF.DB_Version + u'.' + kCrLf
                    + LNG_Get_Text(2308);
            yes = msgBox(question, YesNo | Question | DefaultButton2, title) == Yes;
        }
        if (!yes)
            return 6;
    }

    QString backup;
    if (interactive) {
        if (!asked)
            msgBox(LNG_Get_Text(2230) + gMCU_HW_DEF.DB_Version + LNG_Get_Text(2231) + tv + QStringLiteral(" updaten =>")
                       + sourcePath,
                   OkOnly);
        backup = upgradeBackupPath(sourcePath);
        // An old backup has to go now because moveFile() refuses an existing target; any answer
        // but Yes ends the upgrade with the source untouched.
        if (files.fileExists(backup)) {
            if (msgBox(LNG_Get_Text(2232) + backup + LNG_Get_Text(2233), YesNoCancel | Question | DefaultButton2, title)
                != Yes)
                return 3;
            if (!files.deleteFile(backup)) {
                fileFailure(backup + QStringLiteral(": cannot be deleted"));
                return 3;
            }
        }
    }

    // The new layout is written into a copy of the template beside the source.
    const QString temp = upgradeTempPath(sourcePath);
    if (!files.copyFile(templatePath, temp)) {
        // A failed copy may leave part of a file behind; deleteFile() also accepts a missing one.
        files.deleteFile(temp);
        fileFailure(templatePath + QStringLiteral(": cannot be copied to ") + temp);
        return 3;
    }
    if (DB_ADO_Open_IODEF(temp) != 0) {
        files.deleteFile(temp);
        errorBox(LNG_Get_Text(2236), title);
        return 3;
    }
    // Set before the save, so that the globals carry the template's version and not the one read
    // from the source when the copy is written.
    gMCU_HW_DEF.DB_Version = tv;
    const bool saved = saveAllTables();
    DB_ADO_Close_CANDP_IODEF();

    bool swapped = false;
    if (saved) {
        // The source first becomes the backup, which frees its name for the copy; if the second
        // move fails, the backup is moved back. In the other mode the copy replaces the source in
        // one step, as mIO_DEF_updaten_ALL() has already stored a copy of it.
        if (interactive) {
            if (!files.moveFile(sourcePath, backup)) {
                fileFailure(sourcePath + QStringLiteral(": cannot be renamed to ") + backup);
            } else if (!files.moveFile(temp, sourcePath)) {
                files.moveFile(backup, sourcePath);
                fileFailure(temp + QStringLiteral(": cannot be renamed to ") + sourcePath);
            } else {
                swapped = true;
            }
        } else if (!files.replaceFile(temp, sourcePath)) {
            fileFailure(temp + QStringLiteral(": cannot be renamed to ") + sourcePath);
        } else {
            swapped = true;
        }
    }
    if (!swapped)
        files.deleteFile(temp);

    if (interactive) {
        if (!swapped) {
            noticeBox(LNG_Get_Text(2235), title);
            return 3;
        }
        noticeBox(LNG_Get_Text(2234), title);
        return 0;
    }
    return swapped ? 0 : 3;
}

void mIO_DEF_updaten()
{
    const QString title = QStringLiteral("mIO_DEF_updaten_Click");
    // The upgrade overwrites globals such as gMCU_HW_DEF and reuses gConn_IODEF; neither this nor
    // mIO_DEF_updaten_ALL() runs it while a project is open.
    if (gProjectOpen) {
        msgBox(LNG_Get_Text(2294), OkCancel, QStringLiteral("mIO_DEF_updaten"));
        return;
    }
    noticeBox(LNG_Get_Text(2244) + kCrLf + kCrLf + LNG_Get_Text(2245) + LNG_Get_Text(2246), title);
    QString templatePath = joined(gDataPath, kTemplateName);
    const std::optional<QString> source = chooseFile(2247, gDataPath);
    if (!source)
        return;
    // The source gets renamed and replaced, so it must not be the template that is copied from;
    // the same test follows for a template chosen by hand.
    if (*source == templatePath) {
        errorBox(LNG_Get_Text(2248), title);
        return;
    }
    if (!ioDefFilePort().fileExists(templatePath)) {
        const std::optional<QString> chosen = chooseFile(2249, gDataPath);
        if (!chosen)
            return;
        if (*chosen == *source) {
            errorBox(LNG_Get_Text(2250), title);
            return;
        }
        templatePath = *chosen;
    }
    update_io_def_database(templatePath, *source, QStringLiteral("1"));
}

void mIO_DEF_updaten_ALL()
{
    const QString title = QStringLiteral("mIO_DEF_updaten_ALL_Click");
    IoDefFilePort& files = ioDefFilePort();
    if (gProjectOpen) {
        msgBox(LNG_Get_Text(2293), OkCancel, QStringLiteral("mIO_DEF_updaten"));
        return;
    }
    noticeBox(LNG_Get_Text(2238) + kCrLf + kCrLf + LNG_Get_Text(2239) + LNG_Get_Text(2273), title);
    QString templatePath = joined(gDataPath, kTemplateName);
    QString folder = gDataPath;
    if (!files.fileExists(templatePath)) {
        const std::optional<QString> chosen = chooseFile(2240, gDataPath);
        if (!chosen)
            return;
        templatePath = *chosen;
        folder = Get_Path_Folder(*chosen);
    }

    QString oldName = kOldFolderName;
    // When the usual name is taken the user names another; a cancelled box gives an empty name,
    // which ends the batch below.
    if (files.folderExists(joined(folder, oldName))) {
        const std::optional<QString> answer
            = inputBox(LNG_Get_Text(2274) + folder + u'/' + oldName + LNG_Get_Text(2275), QStringLiteral("Exists already"),
                       QStringLiteral("OLD_IO_DEFs_2"));
        oldName = answer.value_or(QString());
    }
    if (oldName.isEmpty()) {
        errorBox(LNG_Get_Text(2243), title);
        return;
    }
    const QString oldFolder = joined(folder, oldName);
    if (!plainFolderName(oldName)) {
        errorBox(QStringLiteral("ERROR: \"%1: not a folder name\"").arg(oldName), title);
        return;
    }
    // Tested again because the typed name may exist too; a fresh folder keeps the copies of an
    // earlier run from being overwritten.
    if (files.folderExists(oldFolder)) {
        errorBox(LNG_Get_Text(2242), title);
        return;
    }
    if (!files.createFolder(oldFolder)) {
        errorBox(QStringLiteral("ERROR: \"%1: cannot be created\"").arg(oldFolder), title);
        return;
    }

    int checked = 0, updated = 0;
    for (const QString& name : files.listIoDefFiles(folder)) {
        if (name == kTemplateName)
            continue;
        ++checked;
        const QString path = joined(folder, name);
        // The untouched file is stored first, since the upgrade in mode "0" replaces it without a
        // backup of its own.
        if (!files.copyFile(path, joined(oldFolder, name))) {
            errorBox(QStringLiteral("ERROR: \"%1: cannot be copied to %2\"").arg(path, oldFolder), title);
            return;
        }
        const int16_t status = update_io_def_database(templatePath, path, QStringLiteral("0"));
        // Status 6 counts as checked but not updated: four files of which one is already current
        // give 4 and 3. Another status stops the batch, and files upgraded before it stay
        // upgraded.
        if (status == 0) {
            ++updated;
        } else if (status != 6) {
            errorBox(LNG_Get_Text(2241) + path, QStringLiteral("mIO_DEF_updaten_Click"));
            return;
        }
    }
    noticeBox(LNG_Get_Text(2276) + QString::number(checked) + LNG_Get_Text(2277) + QString::number(updated)
                  + LNG_Get_Text(2278) + folder + LNG_Get_Text(2279) + folder + u'/' + oldName + LNG_Get_Text(2280),
              title);
}
