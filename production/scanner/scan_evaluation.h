// The evaluation of one scanner transmission in the production window: the order (handed to
// the order intake), the label plate (Klischee), the S/N stickers, the trace codes and the
// operator badge, each against the scan the station expects next; and the prompt after an
// order load.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace kiv::production {
class OrderIntake;
}

namespace kiv::production::scanner {

// What the evaluation needs of the production window.
class ScanView {
public:
    virtual ~ScanView() = default;
    // One log-pane line (a line break follows); clear empties the pane first while idle.
    virtual void scanLine(const QString& text, int32_t colour, bool bold, bool clear = false) = 0;
    virtual QString scanPaneText() const = 0;
    virtual void scanClearTextAndGraphics() = 0;
    // The unfinished-order question: 0 go on.
    virtual int16_t scanQueryUnload() = 0;
    virtual void scanFocusProg() = 0;
    virtual bool scanBgCheck() const = 0;
    virtual void scanResetIdle() = 0;
    // Re-arm the scanner after 3 s.
    virtual void scanRetriggerDelayed() = 0;
    virtual void scanAuthority() = 0;
    virtual void scanProcessEvents() = 0;
    virtual void scanRedisplay() = 0;
    // Saves ProductionComScanner when the port was just opened.
    virtual void scanPortSeen() = 0;
};

// The stores and look-ups the evaluation calls (defaults: the real ones).
struct ScanServicePort {
    // DB_ADO_Produktion_Save_Verkaufsartikel Klischee mode; 0 saved, message by reference
    std::function<int16_t(QString& message)> saveKlischee;
    // DB_ADO_Read_Logdaten_Produktion (mode, part number); 0 ran
    std::function<int16_t(int16_t mode, const QString& text, QString& err)> readLog;
    // the module baud number of a baud-rate name; 0 converted
    std::function<int16_t(const QString& name, int16_t& number, QString& err)> baudNumber;
    // the clock's year (four digits)
    std::function<int()> year;
};
ScanServicePort& scanServicePort();
void setScanServicePort(ScanServicePort services);
void resetScanServicePort();

// Scanner_Check_Format: 1 one capital letter after the hyphen, 0 a 4..6 digit number, 2 else.
int16_t Scanner_Check_Format(const QString& scan, int length, int hyphenPos, int afterLength, QChar last);

class ScanEvaluation {
public:
    ScanEvaluation(ScanView& view, OrderIntake& intake) : m_view(view), m_intake(intake) {}

    // One transmission as received (upper-cased, with its CRs).
    void Scanner_Evaluate(const QString& transmission);
    void Scanner_Prompt_Next();
    // A transmission too long to be a scan: said in red in the log pane and as an event row.
    void Scanner_Overlong(const QString& report);

    int16_t Same_Order_Scans = 0;

private:
    void refuse();
    void orderScan(const QString& scan);
    void traceCode(const QString& scan);
    void klischee(const QString& scan, int16_t format);
    void sticker(const QString& scan, int16_t format);
    void collectSticker(const QString& scan);
    void badgeLogin(const QString& scan);
    void switchKlischeeOff();
    void eventRow(int16_t error, int16_t state, int16_t type, const QString& title, const QString& text);
    void blue(const QString& t) { m_view.scanLine(t, 16711680, true); }
    void red(const QString& t) { m_view.scanLine(t, 255, true); }
    void black(const QString& t) { m_view.scanLine(t, 0, false); }

    ScanView& m_view;
    OrderIntake& m_intake;
    bool m_refused = false;
    QString m_scan;
};

} // namespace kiv::production::scanner
