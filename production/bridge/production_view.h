// What the production bridge needs of the production window: the window implements it
// while it is loaded, tests put a recording fake in its place.
#pragma once

#include <QString>
#include <cstdint>

namespace kiv::production {

class ProductionView {
public:
    virtual ~ProductionView() = default;

    // The log pane line (colour 0x00BBGGRR, size in points); clear only while no run is active.
    virtual void produktion_richtext(const QString& text, int32_t colour, bool bold, int16_t size, bool clear) = 0;
    virtual void Clear_Text_And_Graphics() = 0;
    // Option button opProgMode of the index selected; its click handler runs.
    virtual void selectMode(int16_t mode) = 0;
    virtual void setProgress(int value) = 0;
    virtual int progressMaximum() const = 0;
    // RemainingSeconds set and tiRestzeit started at 100 ms.
    virtual void startRemainingTime(double seconds) = 0;
    virtual void setCanPollEnabled(bool enabled) = 0;
    virtual void setProgCaption(const QString& caption) = 0;
    // tbEditPfad and chFlashActive of the article edit frame.
    virtual QString editPath() const = 0;
    virtual bool flashActiveChecked() const = 0;
    virtual void setProgramTimerInterval(int ms) = 0;
    virtual void stopRunTimers() = 0;          // Timer_Programm and tiRestzeit off, lbRestzeit empty
    virtual void setAuthorityMode(bool allControls, bool startButton) = 0;
    virtual void setIdleMinutes(int16_t minutes) = 0;
    virtual void showResult(bool success) = 0; // pbYES / pbNO, tiGreen on success
    virtual void redisplayArticle() = 0;       // display_mshflexgrid with the pictures kept
    virtual int16_t checkStueckzahl() = 0;     // 7 when the order is complete
    virtual int16_t checkLabelCount(QString& errText) = 0;
    virtual void updateProgrammedModules(int32_t serial) = 0;
    virtual void scannerTrigger(bool on) = 0;
    virtual void screenshot() = 0;
    virtual void processEvents() = 0;
};

// The loaded production window, or nullptr.
ProductionView* productionView();
void setProductionView(ProductionView* view);

} // namespace kiv::production
