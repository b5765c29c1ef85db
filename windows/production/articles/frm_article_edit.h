// The article edit frame of the production window: its controls, the edit toggle, the
// typing rules of the controls, and the save, delete, file-choice, wizard and picture
// buttons. A thin view over the editor's plain procedures (article_*.h).
#pragma once

#include "production/articles/article_save.h"
#include "windows/production/articles/article_wizard.h"

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;

namespace kiv::production {

class ArticleSelection;

class ArticleEditFrame : public QObject, public ArticleEditorView {
public:
    // The frame's controls: the window's form makes the first ones, the frame the others.
    struct Controls {
        QLineEdit* tbEditPfad = nullptr;
        QCheckBox* chFlashActive = nullptr;
        QPushButton* cdNew = nullptr;
        QPushButton* cdUpdate = nullptr;
        QPushButton* cdDelete = nullptr;
        QPushButton* cdSearchFile = nullptr;
        QComboBox* cbBaudrate = nullptr;
        QLineEdit* tbPictures = nullptr;
        QLabel* lbS0Info = nullptr;
        QRadioButton* opModulname[2] = {nullptr, nullptr};
        QLabel* lbLib = nullptr;
        QLabel* lbProgBaud = nullptr;
        QComboBox* cbBLCANNr = nullptr;
        QComboBox* cbKIV_Codes = nullptr;
        // made by the frame
        QLineEdit* tbEditVerkaufNr = nullptr;
        QLineEdit* tbEditBez = nullptr;
        QLineEdit* tbEditZeichnung = nullptr;
        QLineEdit* tbEditFertigungsNr = nullptr;
        QLineEdit* tbHWVersion = nullptr;
        QLineEdit* tbBLVersion = nullptr;
        QLineEdit* tbEditKundenNr = nullptr;
        QCheckBox* chBaudBL = nullptr;
        QLineEdit* tbSWVersion = nullptr;
        QCheckBox* chCANopen = nullptr;
        QLineEdit* tbEditModulname = nullptr;
        QLineEdit* tbEditHWPort = nullptr;
        QLineEdit* tbEditHWBit = nullptr;
        QCheckBox* chRM_HWBLChange = nullptr;
        QLineEdit* tbRM_HWBLPin = nullptr;
        QCheckBox* chRM_HWBLGND = nullptr;
        QLabel* lbEraseUserEEPROM = nullptr;
        QLineEdit* tbEraseUserEEPROM = nullptr;
        QCheckBox* chKlischee = nullptr;
        QLabel* lbKlischee = nullptr;
    };
    struct Host {
        QWidget* window = nullptr;
        QGroupBox* frame = nullptr;        // frEdit
        Controls form;                     // the form's controls in the frame
        QPushButton* editButton = nullptr; // cdBearbeiten
        QPushButton* picturesButton = nullptr;  // cdBilder
        QComboBox* articleCombo = nullptr; // cbVerkaufsartikel
        QTimer* s0Timer = nullptr;         // tiS0Line
        ArticleSelection* articles = nullptr;
        int16_t* editFrameOpen = nullptr;  // the window's EditFrameOpen
        int32_t* userBaudRegister = nullptr;
        std::function<void()> resetIdle;
        std::function<void(int16_t)> redisplay;  // display_mshflexgrid
    };
    explicit ArticleEditFrame(Host host);
    ~ArticleEditFrame() override;

    void cdBearbeiten_Click();
    void Enable_Edit_Buttons(bool enable);
    void Enable_Flash_Fields();
    void chFlashActive_Click();
    void cbKIV_Codes_Click();
    void obCanEXT_Click(int index);
    void tbCanID_Validate(int index);
    void tbEditVerkaufNr_KeyPress();
    void FlexGridDaten_DblClick(int row);
    void cdSearchFile_Click();
    void cdNew_Click();
    void cdBilder_Click();

    // After the display filled the controls: digit boxes, name option, colours, pictures.
    void afterDisplay(bool faMode, int16_t keepPictures);
    // A loaded sales article arms the new-article hint again.
    void articleLoaded() { New_Article_Hint_Shown = 0; }
    // The frame in or out of the window's width, by EditFrameOpen and the mode.
    void placeFrame();
    // The window closes: the viewer goes with it.
    void windowUnloading();

    // ArticleEditorView
    ArticleEditValues editValues() const override;
    void enableEditButtons(bool enable) override { Enable_Edit_Buttons(enable); }
    int findArticleIndex(const QString& number) const override;
    int32_t userBaudRegister() const override;
    void applyValues(const ArticleEditValues& v);
    const Controls& controls() const { return m_c; }

    int16_t New_Article_Hint_Shown = 0;
    QStringList PictureFiles;
    int16_t PicturesAvailable = 0;
    WizardMemory wizardMemory;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void setGreen(QWidget* w, bool green);
    Host m_host;
    Controls& m_c;
    QLineEdit* tbCanID[8] = {};
    QRadioButton* obCanEXT[2] = {};
    QLabel* Label9 = nullptr;
    QString m_rememberedFile;
    bool m_applying = false;
};

} // namespace kiv::production
