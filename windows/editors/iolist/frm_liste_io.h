// frmListeIO: every name the function plan of the open project may use, on six pages,
// the digital, analog and PWM lists short or detailed. Beside EAGLE it stays on top and the
// main window is minimised while it is open. Texts come from liste_io_texts.h, the controls
// from the form frm_liste_io.ui.
#pragma once

#include "ui_frm_liste_io.h"
#include "windows/editors/iolist/liste_io_texts.h"

#include <QWidget>
#include <cstdint>

class frmListeIO : public QWidget, public Ui::frmListeIO {
public:
    explicit frmListeIO(QWidget* parent = nullptr);

    void Form_Load();

    // The main window's state (0 normal, 1 minimised, 2 maximised) saved at the load while
    // EAGLE was running; 0 otherwise.
    int16_t MainWindowState = 0;

    void UpdateTheList_CAN_DP();
    void UpdateTheList_PWM(int16_t& mode);
    void UpdateTheList_Alg(int16_t& mode);
    void UpdateTheList_DigIO(int16_t& mode);
    void UpdateTheList_EEPROM();
    void UpdateTheList_USERVAR();
    QString make_Text_len_3rd(const QString& text, int16_t width) const;

    void cbDetails_DigIO_Click();
    void cbDetails_Alg_Click();
    void cbDetails_Pwm_Click();

    // Whether the load made it the topmost window (EAGLE running).
    bool topmost() const { return m_topmost; }
    // Width of a text in this window's font, in twips (tests put their own).
    void setWidthMeasure(kiv::iolist::WidthMeasure measure) { m_measure = std::move(measure); }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Detail_Text_DigIO();
    void Detail_Text_Alg();
    void Detail_Text_PWM();
    void showForm(QPlainTextEdit* box, const kiv::iolist::TwoFormList& list, int16_t mode, int gate);
    void toggle(int which);

    uint8_t m_details[3] = {0, 0, 0}; // digital, analog, PWM
    kiv::iolist::TwoFormList m_lists[3];
    kiv::iolist::WidthMeasure m_measure;
    bool m_topmost = false;
};

namespace kiv::iolist {
// Width in twips of a one-line text in the widget's font (the font read once).
WidthMeasure widgetWidthMeasure(const QWidget* w);
}

// The one window: created and loaded on first use, shown (on top of all windows while EAGLE
// runs, else inside the main window); null when not loaded.
frmListeIO* frmListeIO_Show();
frmListeIO* frmListeIO_Instance();
// Closes and deletes it when loaded.
void frmListeIO_Unload();
