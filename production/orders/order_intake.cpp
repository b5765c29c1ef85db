/*
 * Takes an order number to the point where programming can start: the order's data is in
 * gVA.Auftrag, its article is loaded and the counters stand at zero. Load_Auftrag does this work;
 * the key, button and combo handlers lead to it after the operator's right is checked. An ordinary
 * order is looked up on the order server, then if need be in the log database, and in FA mode
 * copied to gFA before its article is searched. The controls are locked during the load, and the
 * local finish step normally unlocks them and tidies the text pane.
 */
#include "production/orders/order_intake.h"

#include "platform/state/port.h"

#include "factorydb/orders/order_lookup.h"
#include "factorydb/store/station_info.h"
#include "production/login/authority.h"
#include "production/login/login_rules.h"
#include "production/orders/order_number.h"
#include "production/orders/order_store.h"
#include "production/orders/status_display.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "production/station/article_data.h"
#include "production/station/production_station.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/program_name.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "shell/update/update_port.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The defaults let the intake run without an updater: its start does nothing, and the folder stays
// empty while the update port has no shareFolder, which makes offerSelfUpdate give up early.
OrderIntakePort intakeDefaults()
{
    OrderIntakePort p;
    p.startProductionUpdater = [](int) {};
    p.softwareFolder = [] {
        auto& u = kiv::update::updatePort();
        return u.shareFolder ? u.shareFolder() : QString();
    };
    p.programFile = [] { return kiv::shell::programFilePath(); };
    return p;
}
using Slot = kiv::state::PortSlot<OrderIntakePort, intakeDefaults>;
} // namespace

OrderIntakePort& orderIntakePort() { return Slot::get(); }

void setOrderIntakePort(OrderIntakePort port) { Slot::set(std::move(port)); }

void resetOrderIntakePort() { Slot::reset(); }

namespace kiv::production {

// Copies the order from gVA.Auftrag into gFA, so the lookup has to be finished first. Both serial
// numbers start again at 0. keepRepair leaves the AE_Repair mark alone, which Load_Auftrag needs
// after setting it to 1 for an AE number used as an FA order.
void takeOrderIntoFactoryData(bool keepRepair)
{
    const auto& a = gVA.Auftrag;
    gFA.Fertigungsauftrag = a.ANR.trimmed();
    gFA.Stueck = a.MENG;
    gFA.Teilenummer = a.MNR;
    gFA.Bezeichnung = a.KTXT;
    gFA.Seriennummer_Alt = 0;
    gFA.Seriennummer_Geschrieben = 0;
    if (!keepRepair)
        gFA.AE_Repair = 0;
}
namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("Load_Auftrag");
constexpr int32_t kRed = 255;
constexpr int16_t kErpNotSet = int16_t(kiv::factorydb::orders::OrderLookupStatus::ErpNotSet);

// Whether the operator's level has the right of a control of the built-in matrix (1 the order
// box, 2 its OK button): a typed order is loaded only with it, whatever the box's state.
bool operatorMay(int element)
{
    static const authority::Matrix matrix = [] {
        authority::Matrix m{};
        QString error;
        authority::Init_Authority_Matrix(authority::builtInMatrixText(), m, error);
        return m;
    }();
    const int level = gUser.Berechtigung;
    // The range check comes first because the level is used as an array index; a level outside 0
    // to 4 has no right at all.
    return level >= 0 && level <= 4 && matrix[size_t(level)][size_t(element)];
}

bool refusedTyping(int element)
{
    if (operatorMay(element))
        return false;
    kiv::prompt::msgBox(QStringLiteral("Sie haben keine Berechtigung, eine Auftragsnummer einzugeben."),
                        kiv::prompt::Critical, kTitle);
    return true;
}

void log(const QString& text, int32_t colour = 0, bool bold = false, int16_t size = 9)
{
    productionPort().shared.extLog(text, colour, bold, size, false);
}

QString withoutApostrophes(QString s) { return s.remove(QLatin1Char('\'')); }
} // namespace

void OrderIntake::eventRow(int16_t error, int16_t state, int16_t type, const QString& title, const QString& text)
{
    PRODUCTION_LOG_STR rec;
    productionPort().shared.logFillOrder(rec, error, state, type, gFA_Mode);
    rec.log_title = title;
    rec.log_text = text;
    productionPort().shared.logDbStatus(rec, true, false);
}

// Compares the running program with the file of the same name in the software folder and asks the
// operator when that one is strictly newer; equal times count as up to date. Returns true once the
// updater has been started, and Load_Auftrag then leaves before it touches the order. Missing
// paths or files, invalid times and any answer but Yes give false, so the load goes on.
bool OrderIntake::offerSelfUpdate(const QString& orderNumber)
{
    if (gStartMode != 2)
        return false;
    auto& port = orderIntakePort();
    const QString folder = port.softwareFolder();
    const QString program = port.programFile();
    if (folder.isEmpty() || program.isEmpty())
        return false;
    const QFileInfo running(program);
    const QFileInfo offered(QDir(folder).filePath(running.fileName()));
    if (!running.exists() || !offered.exists() || !running.lastModified().isValid() || !offered.lastModified().isValid())
        return false;
    if (offered.lastModified() <= running.lastModified())
        return false;
    const int answer = kiv::prompt::msgBox(QStringLiteral("Es ist ein wichtiges Update verfügbar. Installieren (Ja)?"),
                                           kiv::prompt::YesNoCancel | kiv::prompt::Question, kTitle);
    if (answer != kiv::prompt::Yes)
        return false;
    gProductionAutoLoginUserId = gUser.UserID;
    gProductionAutoLoginAuftrag = orderNumber;
    // the restarted program logs this operator in again only with this one-shot token
    login::writeAutoLoginToken(gUser.UserID, login::currentPlace());
    Save_Config_INI(QStringLiteral("ProductionAutoLoginUserId"), 1);
    Save_Config_INI(QStringLiteral("ProductionAutoLoginAuftrag"), 1);
    port.startProductionUpdater(10);
    return true;
}

// Returns 0 when the order and its article are loaded or an update was started, 3 when the load
// stops on the way, or the status of a failed Klischee save. The steps build on each other:
// normalise and check the number, find the order, find the article by the order's part number,
// load it, then bring its Klischee in line with the order.
int16_t OrderIntake::Load_Auftrag(QString orderNumber, bool keepLog)
{
    auto& st = productionStation();
    if (offerSelfUpdate(orderNumber))
        return 0;
    if (gAppPath.contains(QLatin1Char('(')) || gAppPath.contains(QLatin1Char(')')))
        kiv::prompt::msgBox(QStringLiteral("Dieses Programm wurde im Ordner \r\n") + gAppPath +
                                QStringLiteral("\r\ninstalliert. Da der Pfad Klammer auf \"(\" oder zu \")\" beinhaltet, "
                                               "kann es zur Oracle-Fehlermeldung \"ORA-06413\" kommen.\r\nFühren Sie "
                                               "falls dem so ist die ") +
                                kiv::settings::programName() + QStringLiteral(".exe in einem Pfad ohne Klammern aus!"),
                            kiv::prompt::Information, kTitle);

    // From here on each way out has to unlock again: finish does it, and the repair branch does it
    // by itself.
    m_view.lockControls(true);
    // the event rows of this load carry this load's lines only, whichever way the last one ended
    st.gProdLogText.clear();
    st.gProdErrText.clear();
    QString savedPane;
    if (keepLog)
        savedPane = m_view.savePane();
    else
        m_view.clearTextAndGraphics();
    log(QStringLiteral("Bitte warten..."));
    m_view.beginLoadNotes();
    m_view.processEvents();

    const QString order = Normalize_Auftragsnummer(orderNumber.trimmed(), gFA_Mode);
    m_view.setOrderText(order);

    int16_t result = 3;
    bool inputError = false;
    bool keepPane = false;  // answer 20, not found, article missing: the pane keeps its lines
    // The captures are by reference, so finish works with keepPane, inputError and result as they
    // stand at its call; they have to be set before it. Without keepPane the lines of this load
    // are dropped, and with keepLog the earlier content comes back.
    auto finish = [&]() {
        if (!keepPane) {
            m_view.clearTextAndGraphics();
            if (keepLog)
                m_view.restorePane(savedPane);
        }
        // the printer's state, when the load switched it with the mode, stays readable
        m_view.showLoadNotes(!keepPane);
        Check_Stueckzahl(m_view);
        m_view.setOrderBackgroundNormal();
        m_view.lockControls(false);
        if (inputError && gUser.Berechtigung == MASTER)
            m_view.selectOrderTextForCorrection();
        m_view.screenshot();
        return result;
    };

    if (order.isEmpty()) {
        kiv::prompt::msgBox(QStringLiteral("Sie haben nichts eingegeben!"), kiv::prompt::Information, kTitle);
        inputError = true;
        return finish();
    }
    // env holds copies of the state before the check. The check is given selectMode to switch the
    // mode, so the code after it reads gFA_Mode afresh and not env.faMode.
    OrderCheckEnv env;
    env.faMode = gFA_Mode;
    env.werksdatenOnly = st.gWerksdatenOnly;
    env.aeAsFaOrder = AE_As_FA_Order;
    env.level = gUser.Berechtigung;
    env.today = kiv::factorydb::store::now().date();
    env.selectMode = [this](int16_t mode) { return m_view.selectModeByProgram(mode); };
    QString message;
    if (Check_Auftragsnummer(order, message, env) != 0) {
        kiv::prompt::msgBox(message, kiv::prompt::Critical, kTitle);
        inputError = true;
        return finish();
    }

    auto& a = gVA.Auftrag;
    a.ANR = order;
    // Auftrag_OK drives the rest of the load. For an ordinary order 0 means not found so far and
    // turns into 3 if it still stands after the searches; 2 means declined or not entered. 2 and 3
    // end the load, 1 lets it go on to the article.
    a.Auftrag_OK = 0;
    gVA.Programmed_Count = 0;
    st.gCountUnread = false;
    if (st.gWerksdatenOnly != 1) {
        QString& recent = gFA_Mode == 1 ? gProductionFA : gProductionVA;
        m_view.setOrderEntries(Update_Recent_Orders(recent, order, 10));
        Save_Config_INI(gFA_Mode == 1 ? QStringLiteral("ProductionFA") : QStringLiteral("ProductionVA"), 1);
    }

    const bool ae = order.left(2) == QLatin1String("AE");
    if (!ae) {
        a.AE_Auftrag.clear();
        a.AE_Flag = 0;
        if (st.gWerksdatenOnly == 1) {
            a.Auftrag_OK = 1;
        } else {
            int16_t r = 0;
            // Once a query has failed, the flag sends the load straight to the log database,
            // sparing the operator another wait for the server.
            if (Order_Server_Failed == 0) {
                log(QStringLiteral(" (maximal 10s)") + kCrLf);
                m_view.processEvents();
                QString err;
                r = orderStore().lookUpOrder(gVA, err);
                if (r == kErpNotSet) {
                    // the cache answered without the order and there is no ERP to ask: a
                    // missing order, no failed query, so later loads ask the cache again
                    log(LNG_Get_Text(3851) + kCrLf, kRed, true);
                } else if (r != 0 && r != 20) {
                    Order_Server_Failed = 1;
                    log(QStringLiteral("Fehler bei der Verbindung zum MSSQL- oder Inforserver") + kCrLf, kRed, true);
                    log(LNG_Get_Text(4405) + kCrLf, kRed, true);
                }
            } else {
                log(kCrLf);
                log(LNG_Get_Text(3841) + kCrLf);
                log(LNG_Get_Text(4405) + kCrLf);
            }
            if (r == 20) {
                keepPane = true;
            } else if (r != 0 || Order_Server_Failed == 1 || a.Auftrag_OK == 0) {
                // The log database is the second source: it is asked when the query failed, when
                // the server was skipped, and also when the query ran but left Auftrag_OK at 0.
                log(QStringLiteral("Suche in der Logdatenbank...") + kCrLf, 0, true);
                QString err;
                if (orderStore().readVaLog(10, gVA, gVA.VA_Artikelnummer, err) != 0)
                    log(QStringLiteral("Fehler bei der Verbindung zur Logdatenbank") + kCrLf, kRed, true);
            }
        }
    } else if (gFA_Mode == 1 && AE_As_FA_Order == 1) {
        // No lookup fills MNR here, so it is set from Teilenummer: takeOrderIntoFactoryData reads
        // the part number from MNR.
        a.MNR = a.Teilenummer;
        a.ANR = order;
        a.Auftrag_OK = 1;
        gFA.AE_Repair = 1;
    } else if (repairBranch(order)) {
        // the second load did the rest
        m_view.showLoadNotes(false);
        // finish is left out here because it would clear the pane after the second load has
        // written to it.
        m_view.lockControls(false);
        return a.Auftrag_OK == 1 ? int16_t(0) : int16_t(3);
    }
    if (!ae && a.Auftrag_OK == 0 && gUser.Berechtigung == MASTER)
        offerManualInput(order);
    if (a.Auftrag_OK == 0 && !ae) {
        log(QStringLiteral("Auftrag ") + order + QStringLiteral(" wurde nicht gefunden. Prüfen Sie die Auftragsnummer!") +
                kCrLf,
            kRed, true);
        a.Auftrag_OK = 3;
    }

    if (a.Auftrag_OK == 2 || a.Auftrag_OK == 3) {
        if (a.Auftrag_OK == 3) {
            keepPane = true;
            if (gProductionLogOff == 0)
                eventRow(1, 3, 32, st.gProdErrText, withoutApostrophes(st.gProdLogText));
        } else {
            // declined or not entered: the pane says so instead of going blank
            keepPane = true;
            log(LNG_Get_Text(4406).arg(order) + kCrLf, kRed, true);
        }
        if (gFA_Mode == 1) {
            gFA.Fertigungsauftrag.clear();
            // no article of the order is chosen: the table shows none
            gFA.Teilenummer.clear();
            gFA.Bezeichnung.clear();
        } else {
            a.ANR.clear();
        }
        m_view.setArticleText(QStringLiteral("Bitte wählen..."));
        Reset_Order_Data();
        m_view.displayArticle();
        return finish();
    }

    QString partNumber;
    if (gFA_Mode == 1) {
        takeOrderIntoFactoryData(AE_As_FA_Order == 1);
        partNumber = gFA.Teilenummer;
    } else {
        partNumber = st.gWerksdatenOnly == 1 ? st.gFA_FlashArticle : a.MNR.trimmed();
        gVA.Last_VA_Value = 0;
        st.gLastBaudChecked = 0;
    }

    int index = -1;
    // Fuzzy is 0: the part number of an order has to match an article exactly, since a near hit
    // could load the wrong article.
    const int16_t found = m_articles.give_me_teilenummer_to_index(partNumber, index, 0);
    if (found != 0) {
        const bool fa = gFA_Mode == 1;
        QString line;
        // With 7 the index counts in the other mode's list, so FA mode reads gVA.Liste and VA mode
        // gFA.Liste. With 6 it is -1 and must not be used to read a list.
        if (found == 7) {
            const QString head = fa ? QStringLiteral("Die Teilenummer ") + gFA.Teilenummer
                                    : QStringLiteral("Der Verkaufsartikel ") + a.MNR;
            const QString other = fa ? QStringLiteral("Verkaufsartikel ") + gVA.Liste[size_t(index)].VA_Artikelnummer +
                                           QStringLiteral(" ") + gVA.Liste[size_t(index)].Artikelbezeichnung
                                     : QStringLiteral("Fertigungsartikel ") + gFA.Liste[size_t(index)].Teilenummer +
                                           QStringLiteral(" ") + gFA.Liste[size_t(index)].Bezeichnung;
            line = head + QStringLiteral(" des Auftrags ") + order + QStringLiteral(" existiert als ") + other +
                   QStringLiteral(". Wurde im Auftrag statt eines ") +
                   (fa ? QStringLiteral("Fertigungsartikels") : QStringLiteral("Verkaufsartikels")) +
                   QStringLiteral(" ein ") + (fa ? QStringLiteral("Verkaufsartikel") : QStringLiteral("Fertigungsartikel")) +
                   QStringLiteral(" verwendet?") + kCrLf;
        } else {
            const QString head = fa ? QStringLiteral("Die Teilenummer ") + gFA.Teilenummer + QStringLiteral(" ") +
                                          gFA.Bezeichnung
                                    : QStringLiteral("Der Verkaufsartikel ") + a.MNR + QStringLiteral(" ") + a.KTXT;
            line = head + QStringLiteral(" des Auftrags ") + order +
                   QStringLiteral(" existiert noch nicht, er muss zuerst angelegt werden.") + kCrLf;
            if (!fa && a.AP.isEmpty())
                line += QStringLiteral("ACHTUNG: Der Arbeitsgang ") + gErpWorkPlanMaterial1 +
                        QStringLiteral(" 'Flashen' scheint gar nicht zu existieren. Muss wirklich programmiert werden?");
        }
        log(line, kRed, true);
        // Has to come before the two texts are cleared below, as the row is made from them.
        if (gProductionLogOff == 0)
            eventRow(1, 3, 31, st.gProdErrText, withoutApostrophes(st.gProdLogText));
        if (fa) {
            gFA.Teilenummer.clear();
            gFA.Bezeichnung.clear();
        }
        m_view.setArticleText(QStringLiteral("Bitte wählen..."));
        Reset_Order_Data();
        m_view.displayArticle();
        keepPane = true;
        st.gProdErrText.clear();
        st.gProdLogText.clear();
        return finish();
    }

    m_view.setArticleGreen(true);
    m_view.startChosenTimer();
    // Turns the list index into a combo position, for example index 12 into position 3 under a
    // filter. If the filter hides the article, the loop selects nothing and the load by index goes
    // ahead.
    for (int p = 0; p < m_view.articleCount(); ++p)
        if (m_view.articleIndexAt(p) == index) {
            m_view.selectArticlePosition(p);
            break;
        }
    // Both keep flags are true: the article belongs to the order just read, whose data
    // Select_Article_Index would otherwise clear. After a failure the result stays 3.
    if (m_articles.Select_Article_Index(index, true, true) != 0) {
        gVA.VA_Artikelnummer.clear();
        return finish();
    }
    // the article load keeps its own colour until TiChoosen restores it
    m_view.setArticleGreen(true);

    if (!gFA.RelMatrix_Adapter.isEmpty() && !gFA.RelMatrix_CAN_Type.isEmpty() && !gFA.RelMatrix_P_GND.isEmpty()
        && gUser.Berechtigung < DEVELOPER && gProductionProgBoxActive == 0)
        kiv::prompt::msgBox(QStringLiteral("Achtung: Dieser Artikel kann auch über die Programmierbox angeschlossen und "
                                           "programmiert werden! Dazu muss die Checkbox 'Programmierbox aktiv' aktiviert "
                                           "sein."),
                            kiv::prompt::Critical, kTitle);

    // The order decides on the article's Klischee. If the article has "A1" active and the order
    // says "A2", the text becomes "A2" and is saved; if the order has none, an active Klischee is
    // emptied and switched off; if both agree and it is active, nothing is written.
    const QString K = a.Klischee;
    bool changed = false;
    if (!K.isEmpty() && !(K == gVA.Klischee_Txt && gVA.Klischee_Active != 0)) {
        gVA.Klischee_Txt = K;
        gVA.Klischee_Active = 1;
        changed = true;
    } else if (K.isEmpty() && gVA.Klischee_Active == 1) {
        gVA.Klischee_Txt.clear();
        gVA.Klischee_Active = 0;
        changed = true;
    }
    int16_t saved = 0;
    if (changed) {
        QString change;
        // gVA already holds the new text when it is saved. If the save fails, the table is not
        // redrawn here and the status becomes the result of the load.
        saved = orderStore().saveKlischee(gVA, change);
        if (saved == 0)
            m_view.displayArticle();
        eventRow(0, 3, 42,
                 gUser.Name + QStringLiteral(" hat bei ") + gVA.VA_Artikelnummer + QStringLiteral(" ") +
                     gVA.Artikelbezeichnung +
                     QStringLiteral(" automatisch das Klischee aktiviert, deaktiviert oder es wurde der Index geändert:"),
                 change);
    }
    gVA.Klischee_OK = 0;
    if (saved != 0) {
        if (gProductionLogOff == 0)
            eventRow(1, 4, 30,
                     QStringLiteral("Fehler beim Aktualisieren des Klischeetextes in der Tabelle Verkaufsartikel der "
                                    "Werksdatenbank."),
                     QString());
        result = saved;
        return finish();
    }
    m_view.focusProgButton();
    if (gProductionLogOff == 0)
        eventRow(0, 4, 30, QStringLiteral("Der Auftrag wurde erfolgreich geladen"),
                 QStringLiteral("Jetzt wird bestimmt gleich mit dem Programmieren begonnen..."));
    st.gProgrammedList.assign(1, 0);
    m_view.setModulesProgrammed(0);
    // The result has stood at 3 until here, so a way out added above counts as failed unless it
    // sets result itself.
    result = 0;
    return finish();
}

// The recent orders are one comma-separated text per mode. Blank parts are dropped and an empty
// entry leads the list: "123, ,456" gives an empty entry, 123 and 456.
void OrderIntake::Fill_Order_Combo()
{
    const QString& recent = gFA_Mode == 1 ? gProductionFA : gProductionVA;
    QStringList entries{QString()};
    for (const QString& e : recent.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!e.trimmed().isEmpty())
            entries << e.trimmed();
    m_view.setOrderEntries(entries);
    m_view.setOrderText(QString());
}

// Other keys just reset the idle state. The right is tested after the key, so the refusal appears
// on Enter and not with each typed character.
void OrderIntake::cbAuftragNr_KeyPress(int key)
{
    m_view.resetIdle();
    if (key != 13 || refusedTyping(1))
        return;
    if (Load_Auftrag(m_view.orderText(), false) == 0)
        m_view.scannerPromptNext();
}

// Needs both rights: 2 for the button is tested here and 1 for the order box in the key handler.
void OrderIntake::cdOK_Click()
{
    if (refusedTyping(2))
        return;
    cbAuftragNr_KeyPress(13);
}

// Changes made by the program are ignored: Load_Auftrag itself fills the combo and sets its text,
// which must not start another load.
void OrderIntake::cbAuftragNr_Click(bool programmatic)
{
    if (programmatic || m_view.orderText().isEmpty())
        return;
    cbAuftragNr_KeyPress(13);
}

// Acts when the box has become empty and sets the quantity and the count of the current mode to 0,
// so the figures of the earlier order do not linger.
void OrderIntake::cbAuftragNr_KeyUp()
{
    if (!m_view.orderText().isEmpty())
        return;
    productionStation().gCountUnread = false;
    if (gFA_Mode == 1) {
        gFA.Stueck = 0;
        gFA.Stueck_Geloggt = 0;
    } else {
        gVA.Programmed_Count = 0;
        gVA.Auftrag.MENG = 0;
    }
    m_view.paneLine(QString(), 0, false, 9, true);
    m_view.displayArticle();
}

} // namespace kiv::production
