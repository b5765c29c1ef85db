// What the lower layers use of the program's top: the production event log and the main
// window. The program installs its services once at start; until then (a layer's own test
// programs) nothing is logged and there is no main window.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace kiv::shell {

// One row of the production event log: the record filled with category, state, type and
// user text, then title and text, written with its row.
struct EventRow {
    int16_t category = 0;
    int16_t state = 1;
    int16_t type = 0;
    QString userText;
    QString title;
    QString text;
    bool silent = false;      // a failure is not shown in a box
    bool byOperator = false;  // the user text is "User " and the current operator
};

class MainServices {
public:
    virtual ~MainServices() = default;
    // Writes the row; the store's status (0 written, 3 failed).
    virtual int16_t logEvent(const EventRow& row) = 0;
    // The window's picture beside the event rows.
    virtual void logScreenshot(QWidget* window) = 0;
    // The main window, null when there is none.
    virtual QWidget* mainWindow() = 0;
    // The main window's status bar text.
    virtual void setStatusText(const QString& text) = 0;
};

// services null puts back the empty ones (status 3, no window).
void installMainServices(MainServices* services);
MainServices& mainServices();
// mainServices().mainWindow()
QWidget* mainWindow();

} // namespace kiv::shell
