// The order intake of the production window: the typed, chosen or scanned order number is
// checked, looked up (order cache and ERP, then the log database) and loaded with its
// article; the recent orders and the order handlers.
#pragma once

#include "production/orders/article_lists.h"
#include "production/orders/order_view.h"
#include "production/manual/manual_input.h"

#include <QString>
#include <cstdint>
#include <functional>

// What the intake needs above production: the main window's production-updater timer.
// The default does nothing.
struct OrderIntakePort {
    std::function<void(int intervalMs)> startProductionUpdater;
    // The folder the self-update copies the program from ("" = none).
    std::function<QString()> softwareFolder;
    // The running program file.
    std::function<QString()> programFile;
};
OrderIntakePort& orderIntakePort();
void setOrderIntakePort(OrderIntakePort port);
void resetOrderIntakePort();

namespace kiv::production {

// What a factory-data order takes from the loaded order (gVA.Auftrag) into gFA; the repair
// flag is kept for a repair order loaded as a factory-data order.
void takeOrderIntoFactoryData(bool keepRepair);

class OrderIntake {
public:
    OrderIntake(OrderView& view, ArticleSelection& articles) : m_view(view), m_articles(articles) {}

    // Loads the order number given (cbAuftragNr then shows it, normalized): 0 loaded (or
    // handed to the self-update), else non-zero.
    int16_t Load_Auftrag(QString orderNumber, bool keepLog);
    // The order number the order box shows.
    QString orderText() const { return m_view.orderText(); }
    // Clears the order combo and fills it with the recent orders of the mode.
    void Fill_Order_Combo();

    void cbAuftragNr_KeyPress(int key);
    void cdOK_Click();
    // An entry chosen; programmatic is true while the program changes the combo (Tag set).
    void cbAuftragNr_Click(bool programmatic);
    void cbAuftragNr_KeyUp();

    // Window variables: 1 after a failed order-cache/ERP look-up (later loads skip it);
    // 1 while an AE repair order is processed in FA mode.
    int16_t Order_Server_Failed = 0;
    int32_t AE_As_FA_Order = 0;
    // The remembered manual inputs of the window (Komission, AE number).
    kiv::production::manual::ManualState Manual;

private:
    // The repair path of an AE order: true when a second load took over.
    bool repairBranch(const QString& order);
    // An order found nowhere, for a MASTER: the manual input.
    void offerManualInput(const QString& order);
    bool offerSelfUpdate(const QString& orderNumber);
    void eventRow(int16_t error, int16_t state, int16_t type, const QString& title, const QString& text);

    OrderView& m_view;
    ArticleSelection& m_articles;
};

} // namespace kiv::production
