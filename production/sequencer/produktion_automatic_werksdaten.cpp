// States 30 to 32 of a production-order item, the sequencer's factory-data part (werksdaten_states.h).
#include "production/sequencer/werksdaten_states.h"

#include "factorydb/log_queries.h"
#include "factorydb/logdb/run_log_writers.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/module_data/module_data.h"
#include "flasher/protocol/eeprom_access.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "production/bridge/production_ext.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "production/sequencer/produktion_automatic.h"
#include "production/sequencer/special_routine_call.h"
#include "production/station/production_station.h"
#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"

#include <cmath>

namespace kiv::production {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
using A = ProduktionAutomatic;
constexpr int16_t RM_RESTART = 3;
constexpr int32_t kGreen = 49152;
constexpr int32_t kPurple = 6684825;

ProductionStation& st() { return productionStation(); }

// What the module carries of its identity before the write.
struct ModuleIdentity {
    // Kept as read, padding included; state 30 trims it before comparing it with the article's
    // part number.
    QString partNumber;
    int32_t serial = 0;
    QString order;
    int16_t blVersion = 0;
};

// The four reads form a chain: each runs only while r is 0, so the code and err returned are those
// of the first failed read, and the fields after it keep their defaults. State 30 uses the result
// only when all four succeeded.
int16_t readIdentity(ModuleIdentity& m, QString& err)
{
    int16_t r = read_HCS08_EEPromdaten(8, m.partNumber, 12, kModuleTries, 1, err);
    int32_t typeAndSerial = 0;
    if (r == 0)
        r = read_Modul_Value(4, typeAndSerial, QStringLiteral("LONG"), kModuleTries, 1, err, 0);
    // Only the low 24 bits are the serial number: a value of 0x05001234 gives 0x001234 = 4660. The
    // top byte must go, or the number would match nothing in the order data.
    m.serial = typeAndSerial & 0xFFFFFF;
    if (r == 0)
        r = read_HCS08_EEPromdaten(52, m.order, 8, kModuleTries, 1, err);
    if (r == 0)
        r = read_Modul_Value(83, m.blVersion, QStringLiteral("INTEGER"), kModuleTries, 1, err, 0);
    return r;
}

// The call takes gFA itself and answers partly through it: state 30 picks up Retest after mode 3,
// state 32 after mode 0, and mode 1 can replace the order fields. Look at gFA as well as value
// after a call.
int16_t readLog(int16_t mode, const QString& text, int32_t& value, QString& err)
{
    return int16_t(DB_ADO_Read_Logdaten(mode, gFA, text, value, err).toInt());
}

// A helper without a return value reports failure through the state: A::fail moves gAutomatState
// away from 30, and the write must then not go on.
bool stillWriting() { return st().gAutomatState == PA_WERKSDATEN_WRITE; }

// Trace-code checks of state 30 (scanner on).
void checkTraceCodes()
{
    auto& codes = gFA.Trace_Code_List;
    // The checks below look at codes[0] only, so with several codes the master has to be brought
    // to the front first.
    if (gFA.Trace_Codes >= 2) {
        moveMasterTraceCodeToFront(codes, gFA.Trace_Code_Index, [](int32_t code) -> std::optional<int32_t> {
            QString err;
            int32_t master = 0;
            if (readLog(7, QString::number(code), master, err) != 0) {
                A::fail(QStringLiteral("Fehler beim Lesen bereits vorhandener Master-Trace-Codes aus der Datenbank:") +
                            kCrLf + err,
                        PA_ERROR, &A::promptLine);
                // Skips just this code; the search goes on with the next one. The state set by
                // fail is what stops the write later.
                return std::nullopt;
            }
            return master;
        });
    }
    if (gFA.Trace_Codes <= 0 || codes.empty())
        return;
    const int32_t first = codes[0];
    QString err;
    // -1 lies below what both tests further down accept, so a value that stays unset raises no
    // objection.
    int32_t usedBy = -1, lastCode = -1;
    // The two reads look from opposite sides: mode 8 gives the serial number logged for this code,
    // mode 9 the code last logged for this serial number. Both must agree with the current pair.
    int16_t r = readLog(8, QString::number(first), usedBy, err);
    if (r == 0)
        r = readLog(9, QString::number(gFA.Seriennummer), lastCode, err);
    if (r != 0) {
        A::fail(QStringLiteral("Fehler beim Lesen bereits vorhandener Trace-Codes mit anderen S/N aus der Datenbank:") + kCrLf +
                    err,
                PA_ERROR, &A::promptLine);
        return;
    }
    // The same serial number is let through, so a module can be programmed again with its own
    // code. A code logged for 1001 is refused while 1002 is in work.
    if (usedBy >= 0 && usedBy != gFA.Seriennummer) {
        A::fail(QStringLiteral("Der eingescannte Tracecode ") + QString::number(first) +
                    QStringLiteral(" wurde bereits bei der S/N ") + QString::number(usedBy) +
                    QStringLiteral(" verwenden. Scannen Sie den richtigen Tracecode ein!"),
                PA_ERROR, &A::promptLine);
        return;
    }
    if (lastCode >= 0 && lastCode != first)
        A::fail(QStringLiteral("Die S/N ") + QString::number(gFA.Seriennummer) +
                    QStringLiteral(" wurde bereits mit dem Tracecode ") + QString::number(lastCode) +
                    QStringLiteral(" zuletzt programmiert. Der jetzt eingescannte Tracecode ") + QString::number(first) +
                    QStringLiteral(" scheint von einer anderen Baugruppe zu stammen. Scannen Sie die richtige Baudrate."),
                PA_ERROR, &A::promptLine);
}

// Unlike the line functions of the sequencer, this appends no CR LF, so the next output continues
// on the same line. Bold is passed as -1, not 1.
void logRaw(const QString& text, int32_t colour, bool bold, int16_t size)
{
    int16_t b = bold ? -1 : 0;
    QVariant sz(size);
    QVariant cl(false);
    Production_Ext_Log(text, colour, b, sz, cl);
}

} // namespace

// Moves the first code from index 1 on that is its own master to the front; the others keep their
// order. With {11, 22, 33} and 33 as master the list becomes {33, 11, 22}. Returns false, with the
// list untouched, when none is found, which includes a master that is already in front.
bool moveMasterTraceCodeToFront(std::vector<int32_t>& codes, int count,
                                const std::function<std::optional<int32_t>(int32_t code)>& masterOf)
{
    // A count above the list size is cut to it; with 0 or 1 entries the loop does not run.
    const int n = std::min<int>(count, int(codes.size()));
    for (int i = 1; i < n; ++i) {
        const std::optional<int32_t> master = masterOf(codes[size_t(i)]);
        // A code is a master when the lookup returns the code itself. Nothing returned, another
        // code, or a value of 0 or less skips it; without the last test a code of 0 would match a
        // lookup that found nothing.
        if (!master || *master != codes[size_t(i)] || *master <= 0)
            continue;
        // Saved first, because the shift below overwrites this slot.
        const int32_t code = codes[size_t(i)];
        for (int k = i; k > 0; --k)
            codes[size_t(k)] = codes[size_t(k - 1)];
        codes[0] = code;
        return true;
    }
    return false;
}

// Rounds to the nearest second, with halves going to the even number in the default rounding mode:
// 1499 ms gives 1, 2500 ms gives 2, 3500 ms gives 4.
int32_t itemSeconds(uint32_t ms) { return int32_t(std::nearbyint(double(ms) / 1000.0)); }

// Settles which serial number the module gets, runs the checks, then writes gFA to the module and
// restarts it. Everything before Modul_Daten_Write only reads from the module, so an item refused
// there leaves its data as it was. Success leads through the module search to the compare in state
// 31.
void stateWerksdatenWrite(ProduktionAutomatic& a)
{
    auto& s = st();
    A::infoLine(QStringLiteral("Werksdaten schreiben..."));
    Production_Ext_Set_Progress(20);

    ModuleIdentity m;
    QString err;
    if (readIdentity(m, err) != 0) {
        A::fail(LNG_Get_Text(4403) + kCrLf + err);
        return;
    }
    gFA.BL_Version = m.blVersion;

    const QString modulePart = m.partNumber.trimmed();
    // The last 8 characters of the module's order decide; a repair counts as the same order
    // whatever the module carries.
    const bool sameOrder = m.order.right(8) == gFA.Fertigungsauftrag || gFA.AE_Repair != 0;
    const bool sameModule = sameOrder && modulePart == gFA.Teilenummer;
    if (sameModule) {
        // Seriennummer_Alt other than 0 marks a change of serial number. Then Seriennummer stays
        // the new number to write and Seriennummer_Alt takes the one found: module 4660 with
        // Seriennummer 5000 ends as old 4660, new 5000. A module of another order or part, without
        // change or repair, gets the Seriennummer already in gFA.
        if (gFA.Seriennummer_Alt == 0)
            gFA.Seriennummer = m.serial;   // the module keeps its serial number
        else
            gFA.Seriennummer_Alt = m.serial;
    } else if (gFA.Seriennummer_Alt != 0) {
        A::fail(QStringLiteral("Es kann nur die Seriennummer eines Moduls mit gleicher Teilenummer und gleichen FA-Auftrag "
                               "geändert werden!"));
        return;
    } else if (gFA.AE_Repair != 0 && modulePart != gFA.Teilenummer) {
        // A repair always passes the order test, so only the part number can differ here.
        A::fail(QStringLiteral("Die Teilenummer ") + gFA.Teilenummer + QStringLiteral(" der Reparatur ") +
                gFA.Fertigungsauftrag + QStringLiteral(" unterscheidet sich von der Nummer ") + modulePart +
                QStringLiteral(" des Moduls. Geben Sie den AE-Auftrag neu ein, um das neue Modul zu beschreiben."));
        return;
    }

    // Once the order's quantity is logged, only modules with earlier runs may be written. With 10
    // of 10 logged, Retest 0 is refused and Retest 1 goes on.
    if (gFA.Stueck <= gFA.Stueck_Geloggt && stillWriting()) {
        // a failed count counts as none
        gFA.Retest = 0;
        int32_t unused = 0;
        // The count arrives in gFA.Retest, not in the value argument.
        readLog(3, gFA.Teilenummer, unused, err);
        if (gFA.Retest == 0) {
            A::fail(QStringLiteral("Es können nur bereits programmierte Module nochmals programmiert werden!"));
            return;
        }
    }

    Production_Ext_Set_Progress(40);
    if (s.gScannerActive == 1 && stillWriting())
        checkTraceCodes();
    // Last exit before the module is changed; it catches a refusal by checkTraceCodes.
    if (!stillWriting())
        return;

    err.clear();
    if (Modul_Daten_Write(gFA, 1, 0, err) != 0) {
        A::fail(QStringLiteral("Fehler beim Schreiben der Werksdaten"));
        return;
    }
    Production_Ext_Set_Progress(60);
    if (gFA.Testprogramm_Stoppen > 0) {
        err.clear();
        if (Modul_Cmd_KIV_Stop(0, err) != 0) {
            A::fail(err);
            return;
        }
    }
    A::infoLine(QStringLiteral("Werksdaten erfolgreich geschrieben."));
    err.clear();
    if (Production_Ext_Power_Action(RM_RESTART, a.values().HwBlPinArticle,
                                    QStringLiteral("Trennen Sie die Versorgung des Moduls und starten Sie es neu. "
                                                   "Drücken Sie erst danach OK."),
                                    err, gFA.Baudrate) != 0) {
        A::fail(err);
        return;
    }
    // Has to be set before the search starts: it is the state that follows once the restarted
    // module is found.
    s.gAutomatFoundState = PA_WERKSDATEN_COMPARE;
    gModSelected = 0;
    // the restarted module is searched anew: the default scan's results no longer stand
    s.gScanList.clear();
    gModCount = 0;
    s.gAutomatState = PA_SCAN_FA_START_DEFAULT_DATA;
}

// Reads the data back into a fresh structure and compares it with gFA, so the check rests on what
// the module holds after its restart. Then come the special routine and the serial number change,
// and the item goes on either to a flash run or to state 32.
void stateWerksdatenCompare(ProduktionAutomatic&)
{
    auto& s = st();
    WERKSDATEN_STR module;
    QString err;
    int32_t r = Modul_Daten_Read(module, 1, 0, err);
    QString names;
    // A mismatch is turned into an error code with the differing names as text, so that it and a
    // failed read share one exit.
    if (r == 0 && Modul_Daten_Compare(module, gFA, names) != 0) {
        r = 6;
        err = names;
    }
    Production_Ext_Set_Progress(80);
    if (r != 0) {
        A::fail(QStringLiteral("Fehler beim Vergleich der Werksdaten: ") + err);
        return;
    }
    if (gFA.Execute_Special_Routine == 1) {
        // A link replaces the part number as the routine's key: article A linked to B runs routine
        // B and is shown as "A [B]".
        const bool linked = !gFA.Special_Routine_Link.isEmpty();
        const QString key = linked ? gFA.Special_Routine_Link : gFA.Teilenummer;
        const QString shown = linked ? gFA.Teilenummer + QStringLiteral(" [") + gFA.Special_Routine_Link + QStringLiteral("]")
                                     : gFA.Teilenummer;
        err.clear();
        if (runSpecialRoutine(key, err) != 0) {
            A::fail(QStringLiteral("Fehler beim Ausführen der Special-Routine für ") + shown + QStringLiteral(":") + kCrLf + err);
            return;
        }
        A::line(QStringLiteral("Special Routine ") + shown + QStringLiteral(" erfolgreich ausgeführt."), kPurple, true, 9);
    }
    if (gFA.Seriennummer_Alt != 0) {
        err.clear();
        // the module's runs now carry the new serial number; a failure is shown, the item goes on
        if (DB_ADO_Save_Logdaten(1, gFA, gFA.Teilenummer, err) != 0)
            A::errorLine(QStringLiteral("Fehler beim Loggen der Werksdaten:") + kCrLf + err);
    }
    if (gFA.Flash_Prog_Active == 1) {
        // The flash run is a new item beginning at state 1, so what it needs from this one is
        // stored in the station before the mode changes. This path leaves without passing through
        // state 32.
        s.gWerksdatenOnly = 1;
        s.gFA_FlashArticle = gFA.Flash_Prog_Artikelnr;
        s.gFA_SavedOrder = gFA.Fertigungsauftrag;
        gFA_Mode = 0;
        Production_Ext_Select_Mode(0);
        // Taken from the data just read back, so it does not depend on what the mode switch does
        // to gFA.
        s.gFA_SavedSerial = module.Seriennummer;
        s.gFA_FlashOk = 0;
        A::noteLine(kCrLf + QStringLiteral("Jetzt wird das Programm geflasht:"));
        s.gAutomatState = PA_START;
        return;
    }
    s.gAutomatState = PA_WERKSDATEN_FINISH;
}

// Closes the item: log, repeat count, label, result lines, then a fresh read of the order for the
// next module. A failed log entry ends it before a label is printed.
void stateWerksdatenFinish(ProduktionAutomatic& a)
{
    auto& s = st();
    // Taken once, so the logged time and the time shown at the end are the same.
    const int32_t seconds = itemSeconds(a.Dauer());
    gFA.TestTime = seconds;
    QString err;
    if (gProductionLogOff == 0 && DB_ADO_Save_Logdaten(0, gFA, gFA.Teilenummer, err) != 0) {
        A::fail(QStringLiteral("Fehler beim Loggen der Werksdaten:") + kCrLf + err);
        return;
    }
    int32_t unused = 0;
    err.clear();
    readLog(0, gFA.Teilenummer, unused, err);
    // Retest counts the earlier runs, hence the + 1: Retest 2 is shown as the 3rd time.
    if (gFA.Retest > 0)
        A::noteLine(QStringLiteral("S/N ") + QString::number(gFA.Seriennummer) + QStringLiteral(" wurde zum ") +
                    QString::number(gFA.Retest + 1) + QStringLiteral(". mal beschrieben."));
    if (s.gPrinterActive == 1) {
        if (!gFA.Label_Anzahl.isEmpty()) {
            err.clear();
            if (Production_Ext_Label_Print(gFA.Label_Typ, gFA.Teilenummer, gFA.HW_Version, gFA.Fertigungsauftrag,
                                           gFA.Seriennummer, gFA.Label_Anzahl, err) != 0) {
                // the module is written and logged and counts in the order; the reprint button
                // prints this module's label
                gFA.Seriennummer_Geschrieben = gFA.Seriennummer;
                A::fail(LNG_Get_Text(3848) + kCrLf + err);
                A::noteLine(LNG_Get_Text(3849) + QString::number(gFA.Seriennummer) + LNG_Get_Text(3850));
                return;
            }
        } else {
            A::noteLine(QStringLiteral("Keine Label-Anzahl angegeben!"));
        }
    }
    Production_Ext_Set_Progress(100);
    A::infoLine(QStringLiteral("Benötigte Zeit: ") + QString::number(seconds) + QStringLiteral("s"));
    A::successLine(QStringLiteral("Schreiben der Werksdaten erfolgreich beendet!"));
    logRaw(QStringLiteral("S/N: ") + QString::number(gFA.Seriennummer) + QStringLiteral("  "), kGreen, false, 28);
    // Shows the previously written serial number, so it must come before the assignment below.
    // After 1001, module 1002 gives "S/N: 1002  [1001]" on one line.
    A::line(QStringLiteral("[") + QString::number(gFA.Seriennummer_Geschrieben) + QStringLiteral("]"), kGreen, false, 9);
    gFA.Seriennummer_Geschrieben = gFA.Seriennummer;

    // The read can overwrite the order fields in gFA, so they are saved first. It is skipped when
    // logging is off or the quantity is already reached.
    if (gProductionLogOff == 0 && gFA.Stueck_Geloggt < gFA.Stueck) {
        const QString order = gFA.Fertigungsauftrag;
        const int16_t quantity = gFA.Stueck;
        const int32_t last = gFA.Seriennummer_Geschrieben;
        err.clear();
        const int16_t logged = gFA.Stueck_Geloggt;
        const int16_t r = readLog(1, gFA.Teilenummer, unused, err);
        // Put back even after a good read; the number just written stands, whatever the log
        // returned.
        gFA.Seriennummer_Geschrieben = last;
        // Kept for the message, since the gFA fields are restored before it is built.
        const QString readOrder = gFA.Fertigungsauftrag;
        const int16_t readQuantity = gFA.Stueck;
        // A read that succeeds but brings another order or quantity counts as failed too. After a
        // good one the new Stueck_Geloggt stays. Either way the item ends as done, as the module
        // is already written.
        if (r != 0 || readOrder != order || readQuantity != quantity) {
            // the order in work stays the order of the next item
            gFA.Fertigungsauftrag = order;
            gFA.Stueck = quantity;
            gFA.Stueck_Geloggt = logged;
            logRaw(QStringLiteral("Beim Wiederauslesen der letzten Seriennummer trat ein Fehler auf: ") + kCrLf +
                       QStringLiteral("ret=") + QString::number(r) + QStringLiteral(", FA=") + order +
                       QStringLiteral(" <> ") + readOrder + QStringLiteral(", Stueck=") +
                       QString::number(quantity) + QStringLiteral(" <> ") + QString::number(readQuantity),
                   0, true, 9);
        }
    }
    a.values().ItemDone = 1;
    s.gAutomatState = PA_END;
}

} // namespace kiv::production
