// The new-project dialog's OK handler: the checks, a new project from the templates or a
// copy of the open project adapted to its new name, product and drawing number, and the
// undoing of a failed run.
#include "projects/newproject/new_project_ports.h"
#include "projects/newproject/project_name_form.h"

#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_eagle.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

namespace P = kiv::prompt;

namespace kiv::newproject {

namespace {

const QString kTitle = QStringLiteral("OKButton");
const QString kCopyTitle = QStringLiteral("OKButton_Click");

// Thrown by must and caught near the end of OKButton_Click, where it becomes a message with this
// description and status 4. Unlike a failure reported through the status alone, it leaves the
// dialog open.
struct Unexpected {
    QString description;
};

// An index outside the list, such as -1 for no product, gives an empty name instead of an access
// past the end.
QString productName(int i)
{
    return i >= 0 && size_t(i) < gProduct_List.size() ? gProduct_List[size_t(i)].Product_Name : QString();
}

QString ioDefName(const QString& product) { return QStringLiteral("IO_DEF_") + product + QStringLiteral(".MDB"); }

// Renames, deletions and copies whose failure the handler does not expect.
void must(bool ok, const QString& what)
{
    if (!ok)
        throw Unexpected{what};
}

} // namespace

// Runs checks, then the file work, then one common end. The status is 0 while everything works; a
// nonzero value skips the remaining steps and makes the end delete the new folder and restore the
// project globals.
void ProjectNameForm::OKButton_Click()
{
    NewProjectFilePort& files = newProjectFilePort();
    NewProjectServicePort& s = newProjectServicePort();

    // Checks
    c.okEnabled = false;
    c.tbProjectName = c.tbProjectName.trimmed();
    // Set before the checks, because productInfo and createVariant take the revision from this
    // global and not from the dialog.
    gZNR_Rev = c.revisionText();
    // Each refused check ends here: message, focus on the control to correct, OK enabled again.
    // Nothing has been written to disk at that point.
    const auto refuse = [this](const QString& text, Focus focus) {
        P::msgBox(text, P::Critical, kTitle);
        c.focus = focus;
        c.okEnabled = true;
    };
    if (c.tbProjectName.isEmpty())
        return refuse(LNG_Get_Text(1668), Focus::tbProjectName);
    if (freePartRefused(c.tbProjectName))
        return refuse(LNG_Get_Text(3641), Focus::tbProjectName);
    const QString folder = c.tbFolder;
    if (!files.folderExists(folder))
        return refuse(LNG_Get_Text(1669) + folder + LNG_Get_Text(1670), Focus::cdFolder);
    const PRODUCT_STR* current =
        gProduct_Index >= 0 && size_t(gProduct_Index) < gProduct_List.size() ? &gProduct_List[size_t(gProduct_Index)] : nullptr;
    // A drawing number must be selected only if the visible list offers some and the first entry
    // of the current product has a number. Products without numbers pass.
    if (c.listVisible && !c.listProducts.empty() && c.listIndex < 0 && current && !current->ZNR_List.empty()
        && !current->ZNR_List.front().ZNR.isEmpty())
        return refuse(LNG_Get_Text(1678), Focus::cdFolder);
    // The prefix and the free part make the name: "ABC_B_" and "my pump" give "ABC_B_my_pump". The
    // result serves as folder name and as base name of the project's files.
    const QString newName = projectNameOf(c.lbIODEF, c.tbProjectName);
    const QString newFolder = folder + u'/' + newName;
    // Copying a folder into itself would make the copy part of its own source, so a save-as must
    // not target the open project's folder or one below it.
    if (CopyProject == 1 && isInsideFolder(newFolder, gProjectFolder))
        return refuse(LNG_Get_Text(3642) + gProjectFolder + LNG_Get_Text(1672), Focus::cdFolder);

    gProjectPath = folder;
    const QString oldFolder = gProjectFolder;
    const QString oldName = gProjectName;
    // The globals name the new project from here on. Whoever adds an early exit below must put the
    // old values back, as the existing-folder branch and the failure end do.
    gProjectName = newName;
    gProjectFolder = newFolder;
    // An existing folder must be refused here, since the end deletes newFolder after a failure.
    // This check ensures that the folder deleted there did not exist before the run.
    if (files.folderExists(newFolder)) {
        refuse(LNG_Get_Text(1665), Focus::tbProjectName);
        c.selectAllName = true;
        gProjectFolder = oldFolder;
        gProjectName = oldName;
        return;
    }

    int16_t status = 0;
    bool stayOpen = false;
    // Kept for two uses: to tell whether the new product changes the controller family, and to
    // restore the global after a failure.
    const int16_t oldFamily = gMcuFamilyIndex;
    try {
        // Preparation
        const QString product = productName(gProduct_Index);
        const QString templatePath = gDataPath + u'/' + ioDefName(product);
        QString revisions;
        // The call fills a local, so the global family changes only after productInfo has
        // succeeded. An unbound productInfo counts as status 4.
        int16_t family = gMcuFamilyIndex;
        status = s.productInfo ? s.productInfo(templatePath, revisions, family, gZNR, gZNR_Rev) : int16_t(4);
        if (status == 0)
            gMcuFamilyIndex = family;

        if (status == 0 && CopyProject != 1) {
            // New project
            status = s.copyProjectFiles ? s.copyProjectFiles(newFolder, 0, false, false) : int16_t(4);
        } else if (status == 0) {
            // Copy of the open project
            CopyProject = 0;
            if (!files.folderExists(oldFolder)) {
                P::msgBox(LNG_Get_Text(1685) + oldFolder + LNG_Get_Text(1686), P::Critical, kCopyTitle);
                status = 4;
            } else if (!files.copyFolder(oldFolder, newFolder)) {
                P::msgBox(LNG_Get_Text(1671) + newFolder + LNG_Get_Text(1672), P::Critical, kCopyTitle);
                status = 4;
            }
            if (status == 0) {
                const QString at = newFolder + u'/';
                // These files carry the project name and go on living under the new one. The
                // copied folder still holds them under the old name.
                for (const char* ext : {".sch", ".sym"})
                    if (files.fileExists(at + oldName + QLatin1String(ext)))
                        must(files.moveFile(at + oldName + QLatin1String(ext), at + newName + QLatin1String(ext)),
                             at + oldName + QLatin1String(ext));
                // These are dropped, not renamed, so the copy starts without them.
                for (const char* ext : {".mss", ".log"})
                    if (files.fileExists(at + oldName + QLatin1String(ext)))
                        must(files.deleteFile(at + oldName + QLatin1String(ext)), at + oldName + QLatin1String(ext));
                for (const QString& f : files.listFiles(newFolder))
                    if (isBuildOutputOf(oldName, f))
                        must(files.deleteFile(at + f), at + f);

                int p = previousProductIndex.trimmed().toInt();
                // With neither a confirmed product change (-1) nor a chosen drawing number, the
                // copied database stays as it is and the work ends here with status 0.
                const bool keepDatabase = p < 0 && !drawingNumberChosen;
                if (!keepDatabase) {
                    // Only the drawing number was chosen, so the product is still the current one.
                    // Its copied database is then deleted and replaced by a fresh one from the
                    // template at the same path.
                    if (p < 0)
                        p = gProduct_Index;
                    const QString copied = at + ioDefName(productName(p));
                    if (files.fileExists(copied))
                        must(files.deleteFile(copied), copied);
                    const QString database = at + ioDefName(product);
                    must(files.copyFile(templatePath, database), database);

                    // A new family needs the project files of mode 1; within the same family the
                    // copied user files stay, and only the database gets a new variant.
                    if (gMcuFamilyIndex != oldFamily) {
                        const bool changed = familyChangedFlag(oldFamily, gMcuFamilyIndex);
                        status = s.copyProjectFiles ? s.copyProjectFiles(newFolder, 1, changed, true) : int16_t(4);
                        if (s.appendStatusLine)
                            s.appendStatusLine(LNG_Get_Text(status == 0 ? 1679 : 1680));
                    } else {
                        QString sums[3];
                        const char* names[3] = {"user_code.c", "user_code.h", "compiler_linker.txt"};
                        // Stops at the first digest that fails, so its status survives and the
                        // steps below are skipped.
                        for (int k = 0; k < 3 && status == 0; ++k)
                            status = s.fileMd5 ? s.fileMd5(at + QLatin1String(names[k]), sums[k]) : int16_t(6);
                        // Gives "user_code.c=<sum>,user_code.h=<sum>,compiler_linker.txt=<sum>,"
                        // with a comma after the last entry too.
                        const QString list = QStringLiteral("user_code.c=") + sums[0] + QStringLiteral(",user_code.h=")
                                             + sums[1] + QStringLiteral(",compiler_linker.txt=") + sums[2] + u',';
                        // The tables are saved first, and the variant is created only if that
                        // worked; otherwise the restore below would have nothing valid to bring
                        // back.
                        if (status == 0)
                            status = s.backupRestoreIoArrays(0);
                        if (status == 0) {
                            status = s.createVariant(database, list, gZNR, gZNR_Rev);
                            // the open project's tables come back whatever the variant did
                            const int16_t restored = s.backupRestoreIoArrays(1);
                            // The restore result counts only after a successful variant, so the
                            // earlier error is not overwritten.
                            if (status == 0)
                                status = restored;
                        }
                        if (status == 0) {
                            // A failure here is reported but does not change the status: the new
                            // project is kept without undoing the run.
                            if (s.takeOverUserData(database) != 0)
                                P::msgBox(LNG_Get_Text(1681), P::Critical, kTitle);
                            // Comes after the last step that can set a failing status, so this
                            // branch does not close the open project for a run that is then
                            // undone.
                            if (s.closeProject)
                                s.closeProject();
                            // closing may clear the names of the project it closed
                            gProjectName = newName;
                            gProjectFolder = newFolder;
                            status = 0;
                        }
                    }
                }
            }
        }
    } catch (const Unexpected& u) {
        P::msgBox(QStringLiteral("ERROR: \"") + LNG_Get_Text(3643) + u.description + u'"', P::Critical, kTitle);
        status = 4;
        stayOpen = true;
    }

    // End
    if (status != 0 && files.folderExists(newFolder))
        files.deleteFolder(newFolder);
    // Only an Unexpected keeps the dialog for another try. Failures that came as a status close
    // it, just like success.
    if (stayOpen) {
        c.okEnabled = true;
    } else {
        if (unload)
            unload();
        Form_Unload();
    }
    if (status != 0) {
        // the open project stays open with its own controller family
        gProjectFolder = oldFolder;
        gProjectName = oldName;
        gMcuFamilyIndex = oldFamily;
    } else if (s.openProject) {
        // Reached only with status 0, while the globals still name the new project.
        s.openProject(newName);
    }
}

} // namespace kiv::newproject
