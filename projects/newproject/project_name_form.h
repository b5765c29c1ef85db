// The new-project dialog without its window: what its controls show, its state (the
// product box's tag, the flags and indices) and its event handlers. The window copies the
// controls in before it forwards an event and shows them again afterwards.
#pragma once

#include "projects/newproject/project_name_rules.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kiv::newproject {

enum class Focus { None, tbZNR0, tbProjectName, cdFolder, tbFolder };

// What the controls hold.
struct ProjectNameControls {
    QString caption;
    std::array<QString, 3> tbZNR;
    std::vector<ZnrEntry> listProducts;
    int listIndex = -1;
    bool listVisible = false;
    QStringList cbProdukte;
    int productIndex = -1;
    QString productText;            // shown while no entry is selected
    QStringList cbRevision;
    int revisionIndex = -1;
    QString lbIODEF;
    QString tbProjectName;
    QString tbFolder;
    QStringList cbeagle;
    int eagleIndex = -1;
    bool eagleVisible = true;
    bool controlsEnabled = true;    // Enable_Controls
    bool okEnabled = true;
    bool cancelEnabled = true;
    bool pbVisible = true;
    int pbValue = 0;
    Focus focus = Focus::None;
    bool selectAllName = false;     // tbProjectName's text selected with the focus
    QString revisionText() const;
};

class ProjectNameForm {
public:
    ProjectNameControls c;

    // Window state
    int16_t CopyProject = 0;
    QString previousProductIndex = QStringLiteral("-1");
    bool drawingNumberChosen = false;
    bool activated = false;
    bool manualChangeConfirmed = false;
    QString tag;                     // cbProdukte's tag: "1", "2", "3", "0" or ""

    // Set by the window: unloads it (the dialog is gone afterwards), and shows the
    // controls while a long step runs.
    std::function<void()> unload;
    std::function<void()> repaint;

    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void Load_Products();
    void Update_ZNR_List();
    void Set_ZNR_Text(const QString& number, int productIndex);
    void Enable_Controls(bool flag);
    void Init_Product_Name(bool clear);

    // Events (the control holds its new value already).
    void tbZNR_KeyUp(int box, int keyCode);
    void listProducts_Click();
    void cbProdukte_Click();
    void cbRevision_Click();
    void cbeagle_Click();
    void cdFolder_Click();
    void tbProjectName_KeyPress(int keyAscii);
    void CancelButton_Click();
    // The OK handler: checks, then a new project or a save-as copy, undone on failure.
    void OKButton_Click();

    // The product box set by the program: the click handler runs when it changes.
    void setProduct(int index);
    // The list selection set by the program: the click handler runs.
    void selectListEntry(int index);
    // The save-as opener's presets: caption, CopyProject 1 and the free part of the name, selected.
    void presetSaveAs(const QString& caption, const QString& freePart);

private:
    void undoProductChange();
    void refresh();
    bool unloaded_ = false;
};

} // namespace kiv::newproject
