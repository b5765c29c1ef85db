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
    struct Host {
        QWidget* window = nullptr;
        QGroupBox* frame = nullptr;        // frEdit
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

    int16_t New_Article_Hint_Shown = 0;
    QStringList PictureFiles;
    int16_t PicturesAvailable = 0;
    WizardMemory wizardMemory;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void setGreen(QWidget* w, bool green);
    template <class T>
    T* child(const char* name) const;

    Host m_host;
    QLineEdit* tbCanID[8] = {};
    QRadioButton* obCanEXT[2] = {};
    QLabel* Label9 = nullptr;
    QString m_rememberedFile;
    bool m_applying = false;
};

} // namespace kiv::production
