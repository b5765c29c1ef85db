/*
 * Drives the new-project dialog through plain control values and program globals, with no window
 * of its own. Form_Load resets the state and locks the controls, the first Form_Activate reads the
 * products and unlocks them, and later events narrow the drawing-number list or change the
 * product. A list click and a product change call into each other's handlers, so the tag tells
 * cbProdukte_Click who caused it: "1" loading, "2" the list, "3" an undo in progress. The choices
 * end up in gProduct_Index, gZNR and gZNR_Index, and the flags CopyProject, previousProductIndex
 * and drawingNumberChosen steer OKButton_Click.
 */
#include "projects/newproject/project_name_form.h"

#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projects/newproject/new_project_ports.h"
#include "projects/project_windows.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_eagle.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

namespace P = kiv::prompt;

namespace kiv::newproject {

namespace {
// The tail of the message about a product without drawing numbers: its database in the
// data folder lists none.
QString noDrawingNumbers(const QString& product)
{
    return LNG_Get_Text(3770) + gDataPath + QStringLiteral("/IO_DEF_") + product + QStringLiteral(".MDB") + LNG_Get_Text(3771);
}

// Checks the index against both the count and the vector, as these are separate globals. Callers
// take null as no product.
const PRODUCT_STR* productAt(int i)
{
    if (i < 0 || i >= gProduct_Count || size_t(i) >= gProduct_List.size())
        return nullptr;
    return &gProduct_List[size_t(i)];
}

void saveSetting(const char* key)
{
    if (auto& f = newProjectServicePort().saveSetting)
        f(QString::fromLatin1(key));
}
} // namespace

QString ProjectNameControls::revisionText() const
{
    return revisionIndex >= 0 && revisionIndex < cbRevision.size() ? cbRevision[revisionIndex] : QString();
}

void ProjectNameForm::refresh()
{
    // After Form_Unload the window must not be asked to draw again.
    if (repaint && !unloaded_)
        repaint();
}

void ProjectNameForm::Form_Load()
{
    c.caption = LNG_Get_Text(1687);
    // Every load starts as a new project; a save-as is set afterwards through presetSaveAs.
    CopyProject = 0;
    manualChangeConfirmed = false;
    c.tbFolder = gProjectPath;
    // Stands for no confirmed product change; OKButton_Click parses this text as a number.
    previousProductIndex = QStringLiteral("-1");
    c.productText = QStringLiteral("Warten...");
    c.pbVisible = true;
    c.listVisible = false;

    NewProjectServicePort& s = newProjectServicePort();
    if (s.findEagle)
        s.findEagle();
    c.cbeagle.clear();
    // The choice is offered only if there is more than one installation to choose from.
    if (gEagleInstallCount <= 1) {
        c.eagleVisible = false;
    } else {
        c.eagleVisible = true;
        for (int i = 0; i < gEagleInstallCount && size_t(i) < gEagleInstallations.size(); ++i)
            c.cbeagle << gEagleInstallations[size_t(i)].Version_Text;
        c.eagleIndex = gEagleInstallIndex >= 0 && gEagleInstallIndex < c.cbeagle.size() ? gEagleInstallIndex : -1;
    }

    // Locked until Load_Products has filled the lists, so that OK cannot run on an unfinished
    // state.
    Enable_Controls(false);
    gProjectNameOpen = 1;
    activated = false;
    drawingNumberChosen = false;
    gZNR_Index = -1;

    if (s.graphWindowLoaded && s.graphWindowLoaded() && gEagleActive != 0) {
        // Captures nothing and looks up the port on each call, because afterClose may run from a
        // timer after this method has returned.
        const auto enable = [](bool on) {
            if (auto& f = newProjectServicePort().setCloseEagleEnabled)
                f(on);
        };
        enable(false);
        // The button is enabled again only if the close or the cleanup after it failed, so the
        // user can try once more.
        const auto afterClose = [enable](int16_t status) {
            if (status != 0) {
                enable(true);
                return;
            }
            if (auto& cleanup = newProjectServicePort().eagleCleanup; cleanup && cleanup() != 0)
                enable(true);
        };
        const int16_t st = s.closeEagle ? s.closeEagle(afterClose) : int16_t(0);
        // Status 3 means the close is still running and will call afterClose itself. Other results
        // are final and are handled at once, so afterClose is not run early.
        if (st != 3)
            afterClose(st);
    }
}

// Loads once, however often the window is activated. The flag is set after loading, so selections
// made while loading do not raise questions or count as a chosen drawing number.
void ProjectNameForm::Form_Activate()
{
    if (activated)
        return;
    Load_Products();
    activated = true;
}

void ProjectNameForm::Form_Unload()
{
    unloaded_ = true;
    gProjectNameOpen = 0;
}

void ProjectNameForm::Load_Products()
{
    c.pbValue = 0;
    // Shows the progress bar before the product list is read, which blocks until done.
    refresh();
    if (auto& read = newProjectServicePort().readProductList)
        read();
    c.pbVisible = false;
    c.listVisible = true;
    c.cbProdukte.clear();
    // Makes setProduct below see a change, so its click handler runs even if the product is the
    // same as before.
    c.productIndex = -1;
    if (gProduct_Count <= 0) {
        c.productText = LNG_Get_Text(1676);
        P::msgBox(LNG_Get_Text(1667) + gDataPath + QStringLiteral("'."), P::Critical, QStringLiteral("frmProjectName"));
    } else {
        for (int i = 0; i < gProduct_Count && size_t(i) < gProduct_List.size(); ++i)
            c.cbProdukte << gProduct_List[size_t(i)].Product_Name;
        const int start = gProduct_Index >= 0 && gProduct_Index < c.cbProdukte.size() ? gProduct_Index : 0;
        // Tag "1" suppresses both confirmation questions and keeps the handler from refilling the
        // number boxes, which are set from the stored gZNR just after.
        tag = QStringLiteral("1");
        setProduct(start);
        tag = QStringLiteral("0");
        Set_ZNR_Text(gZNR, gProduct_Index);
    }
    Init_Product_Name(true);
    Update_ZNR_List();
    Enable_Controls(true);
    c.focus = CopyProject == 1 ? Focus::tbProjectName : Focus::tbZNR0;
}

// Rebuilds the list from the three boxes. A single match is selected at once, which runs
// listProducts_Click and can thereby change the product.
void ProjectNameForm::Update_ZNR_List()
{
    c.listProducts.clear();
    c.listIndex = -1;
    const ZnrFilterResult r = filterDrawingNumbers(gProduct_List, gProduct_Count, c.tbZNR[0], c.tbZNR[1], c.tbZNR[2]);
    for (const QString& bad : r.faulty)
        P::msgBox(LNG_Get_Text(1677) + bad, P::Critical, QStringLiteral("Update_ZNR_List"));
    c.listProducts = r.entries;
    if (c.listProducts.size() == 1)
        selectListEntry(0);
}

void ProjectNameForm::Set_ZNR_Text(const QString& number, int productIndex)
{
    c.tbZNR = drawingNumberBoxes(number, productAt(productIndex));
}

void ProjectNameForm::Enable_Controls(bool flag)
{
    c.controlsEnabled = flag;
    c.okEnabled = flag;
    c.cancelEnabled = flag;
}

// Builds the fixed prefix of the project name: product "ABC_X2" with revision "B" gives "ABC_B_".
// Without a valid product, prefix and name stay untouched.
void ProjectNameForm::Init_Product_Name(bool clear)
{
    const PRODUCT_STR* p = productAt(gProduct_Index);
    if (!p || p->Product_Name.isEmpty())
        return;
    c.lbIODEF = productBaseName(p->Product_Name) + u'_' + c.revisionText() + u'_';
    if (clear)
        c.tbProjectName.clear();
}

void ProjectNameForm::tbZNR_KeyUp(int box, int key)
{
    // Delete, Backspace, Enter, letters, and digits from both key blocks count; arrows, Tab and
    // the like must not clear boxes.
    const bool counted = key == 46 || key == 8 || key == 13 || (key >= 65 && key <= 90) || (key >= 48 && key <= 57)
                         || (key >= 96 && key <= 105);
    if (!counted || box < 0 || box > 2)
        return;
    // The boxes to the right refine the one just edited, so their old text no longer fits.
    for (int k = box + 1; k <= 2; ++k)
        if (!c.tbZNR[size_t(k)].isEmpty())
            c.tbZNR[size_t(k)].clear();
    if (activated)
        Update_ZNR_List();
}

void ProjectNameForm::selectListEntry(int index)
{
    c.listIndex = index;
    listProducts_Click();
}

void ProjectNameForm::listProducts_Click()
{
    if (c.listIndex < 0 || size_t(c.listIndex) >= c.listProducts.size())
        return;
    // Undoes the packing of filterDrawingNumbers: 131075 is 2 * 65536 + 3, so product 3 and its
    // number at index 2.
    const int32_t d = c.listProducts[size_t(c.listIndex)].data;
    int product = int(d % 65536);
    if (product > c.cbProdukte.size() - 1)
        product = int(c.cbProdukte.size()) - 1;
    if (product < 0)
        return;
    // Tag "2" keeps the boxes as typed, since they are the filter that produced this list. The
    // save-as question is still asked.
    tag = QStringLiteral("2");
    // setProduct ignores an unchanged index, so the handler is called directly to run its reset in
    // that case too.
    if (c.productIndex == product)
        cbProdukte_Click();
    else
        setProduct(product);
    tag = QStringLiteral("0");
    // If the user declined the product change, undoProductChange has set the box back, the indices
    // differ, and the number is not taken.
    if (c.productIndex == product) {
        const PRODUCT_STR* p = productAt(product);
        const int k = int(d / 65536);
        if (p && hasDrawingNumbers(*p) && k < int(p->ZNR_List.size())) {
            // Must follow the product handler, which sets this index to -1.
            gZNR_Index = int16_t(k);
            gZNR = p->ZNR_List[size_t(k)].ZNR;
            saveSetting("Znr");
        } else {
            P::msgBox(LNG_Get_Text(1684) + (p ? p->Product_Name : QString()) + noDrawingNumbers(p ? p->Product_Name : QString()), P::Critical,
                      QStringLiteral("listProducts_Click"));
        }
    }
    if (gZNR_Index >= 0 && activated)
        drawingNumberChosen = true;
}

void ProjectNameForm::setProduct(int index)
{
    if (c.productIndex == index)
        return;
    c.productIndex = index;
    cbProdukte_Click();
}

void ProjectNameForm::undoProductChange()
{
    // Tag "3" makes cbProdukte_Click return at once, so that putting the box back does not count
    // as a new change.
    tag = QStringLiteral("3");
    c.productIndex = gProduct_Index;
    if (gZNR_Index >= 0) {
        const PRODUCT_STR* p = productAt(gProduct_Index);
        Set_ZNR_Text(p && gZNR_Index < int(p->ZNR_List.size()) ? p->ZNR_List[size_t(gZNR_Index)].ZNR : QString(),
                     gProduct_Index);
    }
    tag.clear();
}

// Order matters: both questions come before gProduct_Index is written, because undoProductChange
// restores the box from that global.
void ProjectNameForm::cbProdukte_Click()
{
    if (tag == QLatin1String("3"))
        return;
    const int i = c.productIndex;
    const PRODUCT_STR* p = productAt(i);
    if (!p)
        return;
    const bool programmatic = tag == QLatin1String("1") || tag == QLatin1String("2");
    if (hasDrawingNumbers(*p)) {
        // Asked for a new project only, when the user picks another product by hand and its first
        // entry has a TNR. One Yes holds until the next Form_Load.
        if (!p->ZNR_List.front().TNR.isEmpty() && !programmatic && i != gProduct_Index && !manualChangeConfirmed
            && activated && CopyProject == 0) {
            if (P::msgBox(LNG_Get_Text(1682), P::YesNo | P::Question | P::DefaultButton2, QStringLiteral("cbProdukte"))
                != P::Yes) {
                undoProductChange();
                return;
            }
            manualChangeConfirmed = true;
        }
    } else {
        P::msgBox(LNG_Get_Text(1683) + p->Product_Name + noDrawingNumbers(p->Product_Name), P::Critical, QStringLiteral("cbProdukte_Click"));
    }
    if (activated && tag != QLatin1String("1") && i != gProduct_Index && CopyProject == 1) {
        if (P::msgBox(LNG_Get_Text(1673), P::YesNo | P::Question | P::DefaultButton2, QStringLiteral("cbProdukte"))
            != P::Yes) {
            undoProductChange();
            return;
        }
        previousProductIndex = QString::number(gProduct_Index);
    }
    gProduct_Index = int16_t(i);
    saveSetting("Product");
    // A new project loses its free name with the product; a save-as keeps the one given.
    Init_Product_Name(CopyProject == 0);

    QString revisions;
    // Only the revision list is used here. The family stays local; OKButton_Click sets the global
    // one.
    int16_t family = gMcuFamilyIndex;
    if (auto& info = newProjectServicePort().productInfo)
        info(gDataPath + QStringLiteral("/IO_DEF_") + p->Product_Name + QStringLiteral(".MDB"), revisions, family, QString(),
             QString());
    c.cbRevision = revisions.split(u',');
    // Selects the last revision: "A,B,C" gives index 2. An empty list still splits into one empty
    // entry, so index 0 with empty text.
    c.revisionIndex = int(c.cbRevision.size()) - 1;
    // The prefix built above used the revision of the former product, so it is built again.
    cbRevision_Click();

    // The old index refers to the number list of the former product.
    gZNR_Index = -1;
    if (!programmatic)
        Set_ZNR_Text(p->ZNR_List.empty() ? QString() : p->ZNR_List.front().ZNR, i);
}

void ProjectNameForm::cbRevision_Click() { Init_Product_Name(false); }

void ProjectNameForm::cbeagle_Click()
{
    const int i = c.eagleIndex;
    if (i < 0 || size_t(i) >= gEagleInstallations.size())
        return;
    gEagleInstallIndex = int16_t(i);
    gEaglePath = gEagleInstallations[size_t(i)].Path;
    gEagleVersionSet = gEagleInstallations[size_t(i)].Version;
    // The globals take the choice either way, but only a path that exists is written to the
    // settings.
    if (newProjectFilePort().fileExists(gEaglePath)) {
        saveSetting("EaglePath");
        saveSetting("EagleVersionSet");
    } else {
        P::msgBox(LNG_Get_Text(1674) + gEaglePath + LNG_Get_Text(1675), P::Critical, QStringLiteral("opEagle"));
    }
}

void ProjectNameForm::cdFolder_Click()
{
    auto& browse = newProjectServicePort().browseForFolder;
    if (!browse)
        return;
    // A project path that no longer exists is passed as an empty start folder.
    const QString chosen = browse(LNG_Get_Text(1666), newProjectFilePort().folderExists(gProjectPath) ? gProjectPath : QString());
    if (!chosen.isEmpty())
        c.tbFolder = chosen;
}

void ProjectNameForm::tbProjectName_KeyPress(int keyAscii)
{
    if (keyAscii == 13)
        OKButton_Click();
}

void ProjectNameForm::CancelButton_Click()
{
    if (unload)
        unload();
    Form_Unload();
}

// Call it after Form_Load, which resets CopyProject, and after Load_Products, which can clear the
// name.
void ProjectNameForm::presetSaveAs(const QString& caption, const QString& freePart)
{
    c.caption = caption;
    CopyProject = 1;
    c.tbProjectName = freePart;
    c.selectAllName = true;
    c.focus = Focus::tbProjectName;
}

} // namespace kiv::newproject
