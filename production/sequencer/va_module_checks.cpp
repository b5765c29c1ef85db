// State 40 of a sales-order item: the found module against the article, its history and
// its sticker; then the article's identity, pin, baud, name, drawing number, bootloader
// bus and user-EEPROM values into the module.
#include "production/sequencer/va_states.h"
#include "shell/texts/lng.h"

#include "factorydb/log_queries.h"
#include "flasher/protocol/eeprom_access.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "production/bridge/production_ext.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "production/sequencer/produktion_automatic.h"
#include "production/sequencer/sequencer_module_search.h"
#include "production/station/production_station.h"
#include "production/user_eeprom_init.h"
#include "shell/helpers/general_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"

#include <array>

namespace kiv::production {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("produktion_automatic");
constexpr int16_t kArea = 100;
constexpr int16_t kRestart = 3;

using A = ProduktionAutomatic;

// No and Cancel count the same: anything but Yes is a refusal.
bool askYesNoCancel(const QString& text)
{
    return kiv::prompt::msgBox(text, kiv::prompt::YesNoCancel, kTitle) == kiv::prompt::Yes;
}

// The log is read into gVA, and callers look for the answer in its fields: Auftrag after mode 5,
// Other_VA after mode 13, the programming counts after mode 3. The serial number in gVA must be
// set before such a call.
int16_t readLog(int16_t mode, const QString& key, QString& err)
{
    return int16_t(DB_ADO_Read_Logdaten_Produktion(mode, gVA, key, err).toInt());
}

// The values read from the module in step 1.
struct ModuleRead {
    // Part number and serial are stored ready to compare; hardware version and order keep the
    // padding of their EEPROM fields and are trimmed where they are used.
    QString part;
    int32_t serial = 0;
    QString hw;
    int32_t bl = 0;
    QString order;
};

// Step 4: a repair order whose module is not the one of the order. false when the operator
// declined (state 72).
void repairHistory(const ModuleRead& m)
{
    // Entered in state PA_WERKSDATEN_CHECK. The outcome is reported through the state alone:
    // unchanged means go on, PA_END means that the operator declined.
    auto& st = productionStation();
    const QString article = gVA.VA_Artikelnummer;
    const int32_t savedSerial = gVA.Modul_Seriennummer;
    // The lookup has to find the history of the module on the bench, so its serial number replaces
    // the one of the order. A refusal puts the old number back.
    gVA.Modul_Seriennummer = m.serial;
    QString err;
    readLog(5, m.part, err);
    const QString who = QStringLiteral("TNR ") + m.part + QStringLiteral(" S/N ") + QString::number(m.serial);
    auto declined = [&](const QString& text) {
        A::line(text, 255, true, 9);
        st.gProdErrText += text + QStringLiteral(" Benutzer möchte nicht fortfahren.") + kCrLf;
        gVA.Modul_Seriennummer = savedSerial;
        st.gAutomatState = PA_END;
    };
    // The status of the read is not used; Auftrag_OK tells whether log data were found for this
    // module.
    if (gVA.Auftrag.Auftrag_OK == 0) {
        const QString text = QStringLiteral("Keine VA-Logdaten für ") + m.part + QStringLiteral(" S/N ") +
                             QString::number(m.serial) + QStringLiteral(" gefunden.");
        // An earlier Yes is remembered in Continue_Confirmed, so the operator is asked once and
        // later modules only produce a note.
        const bool yes = gVA.Continue_Confirmed == 1 ||
                         askYesNoCancel(QStringLiteral("Es wurden keine VA-Logdaten für ") + m.part +
                                        QStringLiteral(" S/N ") + QString::number(m.serial) +
                                        QStringLiteral(" gefunden, eventuell wurde das Modul noch nie programmiert.") +
                                        QStringLiteral(" Möchten Sie trotzdem fortfahren ohne zukünftige Nachfragen?"));
        if (!yes) {
            A::errorLine(QStringLiteral("Benutzer möchte nicht fortfahren ohne zukünftige Nachfragen, weil das Modul "
                                        "noch nie programmiert wurde."));
            declined(text);
        } else {
            // Treats the module as belonging to the order's article from here on, as if the log
            // had named it.
            gVA.Auftrag.MNR = article;
            gVA.Auftrag.Auftrag_OK = 1;
            gVA.Continue_Confirmed = 1;
            A::noteLine(text);
        }
    } else if (gVA.Auftrag.MNR != gVA.VA_Artikelnummer) {
        const QString text = who + QStringLiteral(" wurde zuletzt unter dem VA-Artikel ") + gVA.Auftrag.MNR +
                             QStringLiteral(" anstatt ") + gVA.VA_Artikelnummer + QStringLiteral(" geloggt.");
        const bool yes = gVA.Continue_Confirmed == 1 ||
                         askYesNoCancel(text + kCrLf +
                                        QStringLiteral("Möchten Sie trotzdem fortfahren ohne zukünftige Nachfragen?"));
        if (!yes) {
            A::errorLine(QStringLiteral("Benutzer möchte nicht fortfahren ohne zukünftige Nachfragen, weil das Modul "
                                        "zuletzt unter einem anderen VA-Artikel ") +
                         gVA.Auftrag.MNR + QStringLiteral(" anstatt ") + gVA.VA_Artikelnummer +
                         QStringLiteral(" programmiert wurde."));
            declined(text);
        } else {
            gVA.Auftrag.MNR = article;
            gVA.Continue_Confirmed = 1;
            A::noteLine(text);
        }
    }
    // The history was read with the module's part number as key. If the operator did not decline,
    // gVA is filled again with the order's article as key, so that later steps work on the order's
    // data.
    if (st.gAutomatState == PA_WERKSDATEN_CHECK) {
        QString e;
        readLog(0, gVA.VA_Artikelnummer, e);
    }
}

// Steps 5 and 6; false when the item ends (state 73 set).
bool otherArticleAndTested(const ModuleRead& m)
{
    auto& st = productionStation();
    // Mode 13 searches by this serial number and leaves the other article's number in Other_VA,
    // which stays empty when there is none.
    gVA.Modul_Seriennummer = m.serial;
    QString err;
    if (readLog(13, m.part, err) != 0) {
        A::fail(QStringLiteral("Fehler beim Prüfen in der Logdatenbank, ob das Modul schon einmal als anderer "
                               "VA-Artikel programmiert wurde:") +
                kCrLf + err);
        return false;
    }
    if (!gVA.Other_VA.isEmpty()) {
        A::promptLine(QStringLiteral("Das Modul wurde bereits als anderer VA-Artikel ") + gVA.Other_VA +
                      QStringLiteral(" programmiert.") + QStringLiteral(" Sind die Module durcheinander gekommen?"));
        // Stays false for a user below CRAFTER: that user sees only the request to log in with a
        // higher level, gets no question and the item ends in PA_ERROR.
        bool yes = false;
        // the operator's authority level decides (not the rights text)
        if (gUser.Berechtigung < CRAFTER) {
            A::promptLine(QStringLiteral("Wenn das Modul trotzdem programmiert werden soll, bitte als Facharbeiter "
                                         "einloggen. [") +
                          QString::number(gUser.Berechtigung) + QStringLiteral("]"));
        } else {
            yes = askYesNoCancel(QStringLiteral("Das Modul wurde bereits als anderer VA-Artikel ") + gVA.Other_VA +
                                 QStringLiteral(" programmiert.") +
                                 QStringLiteral(" Eventuell sind die Module durcheinander gekommen.") + kCrLf +
                                 QStringLiteral("Soll es trotzdem programmiert werden?"));
        }
        if (!yes) {
            st.gAutomatState = PA_ERROR;
            return false;
        }
    }
    // With production logging off, the check for an earlier test is left out.
    if (gProductionLogOff != 0)
        return true;
    // Order and serial number are the search keys for the tester log. The order comes from an
    // eight-character EEPROM field and has to lose its padding to match.
    gFA.Fertigungsauftrag = m.order.trimmed();
    gFA.Seriennummer = m.serial;
    int32_t unused = 0;
    QString e;
    if (DB_ADO_Read_Logdaten(3, gFA, m.part, unused, e).toInt() != 0) {
        A::fail(QStringLiteral("Fehler beim Prüfen, ob das Modul als getestet in der Datenbank steht."));
        return false;
    }
    // mode 3 counts the module's log entries into Retest
    if (gFA.Retest == 0) {
        const QString text =
            QStringLiteral("Modul wurde nicht in der Datenbank als getestet gefunden! Lief es bereits über den Tester?");
        // Only the level MASTER may go on with an untested module, and this is noted in the log;
        // the test is for equality, not for a minimum level.
        if (gUser.Berechtigung == MASTER) {
            A::noteLine(text);
        } else {
            A::fail(text);
            return false;
        }
    }
    return true;
}

// Step 7: the refusals; an empty text when the module may be programmed.
QString refusal(const ModuleRead& m, bool hwOk, bool blOk)
{
    // The comparisons come first, then the log, then the question to the operator. Stopping the
    // CANopen program is last because it acts on the module and should happen only when nothing
    // else speaks against programming.
    auto& st = productionStation();
    if (m.part != gVA.Teilenummer.trimmed())
        return QStringLiteral("Teilenummer ungleich! Modul: ") + m.part + QStringLiteral(" Programm: ") + gVA.Teilenummer;
    if (!hwOk)
        return QStringLiteral("HW-Version ungleich! Modul: ") + gVA.Modul_HW_Version + QStringLiteral(" Programm: ") +
               gVA.HW_Version;
    if (!blOk)
        return QStringLiteral("BL-Version ungleich! Modul: ") + QString::number(gVA.Modul_BL_Version) +
               QStringLiteral(" Programm: ") + gVA.BL_Version;
    if (m.serial == 0)
        return QStringLiteral("Modul hat die Seriennummer 0!");
    // An empty list yields a default entry, since front() must not be called on an empty vector.
    const KIV_CODE_STR sticker = gVA.KIV_Code_List.empty() ? KIV_CODE_STR{} : gVA.KIV_Code_List.front();
    // The sticker is compared only while the scanner is active and KIV_Codes is not negative.
    if (st.gScannerActive == 1 && gVA.KIV_Codes >= 0) {
        if (m.serial != sticker.Seriennummer) {
            A::errorLine(QStringLiteral("Die eingescannte Seriennummer des Aufklebers stimmt nicht mit der "
                                        "Seriennummer des Moduls überein:") +
                         kCrLf + QStringLiteral("Modul: ") + QString::number(m.serial) + QStringLiteral(" <> Aufkleber: ") +
                         QString::number(sticker.Seriennummer) + kCrLf +
                         QStringLiteral("Scannen Sie erneut den S/N-Aufkleber!"));
            A::line(QStringLiteral("Stopp! Ist es richtig, dass zuletzt die S/N ") + QString::number(sticker.Seriennummer) +
                        QStringLiteral(" [") + sticker.Scan + QStringLiteral(", ") + QString::number(gVA.KIV_Code_Count) +
                        QStringLiteral("] eingescannt wurde? Wenn nein dann bitte melden!"),
                    255, true, 14);
            // A single space is not empty, so the caller still refuses the module, but it
            // recognises the space and does not log a second message.
            return QStringLiteral(" ");   // logged already
        }
        if (sticker.Teilenummer != m.part)
            return QStringLiteral("Die Teilenummer des Aufklebers stimmt nicht mit der Teilenummer des Moduls überein!") +
                   kCrLf + QStringLiteral("Modul: ") + m.part + QStringLiteral(" <> Aufkleber: ") + sticker.Teilenummer +
                   kCrLf + QStringLiteral("Scannen Sie erneut den S/N-Aufkleber!");
    }
    gVA.Modul_Seriennummer = m.serial;
    QString err;
    if (readLog(3, gVA.VA_Artikelnummer, err) != 0)
        return QStringLiteral("Fehler beim Prüfen in der Datenbank, ob das Modul bereits programmiert wurde:") + kCrLf + err;
    // A module programmed for the first time needs room in the order: with MENG 10 it is refused
    // once Programmed_Count is 10, and accepted at 9. One programmed before does not meet this
    // limit but needs the operator's consent.
    if (gVA.Prog_Count_Before <= 0) {
        if (gVA.Auftrag.MENG <= gVA.Programmed_Count)
            return QStringLiteral("Es können nur bereits programmierte Module nochmals programmiert werden!");
    } else if (!askYesNoCancel(QStringLiteral("Dieses Modul wurde bereits programmiert. Möchten Sie es nochmals "
                                              "programmieren?"))) {
        return QStringLiteral("Programmiervorgang auf Benutzerwunsch abgebrochen, da es schon einmal programmiert wurde");
    }
    if (gVA.CANopen_Active == 1) {
        QString e;
        if (Modul_Cmd_KIV_Stop(1, e) != 0)
            return QStringLiteral("Fehler beim Stoppen des CANopen - Programms: ") + e;
    }
    return {};
}

// Cuts or fills to exactly the field width, so ABC with width 12 gets nine spaces. The full field
// is written, which leaves no characters of a longer old text behind.
QString padded(const QString& text, int width) { return text.left(width).leftJustified(width, QLatin1Char(' ')); }

} // namespace

// Packs port and bit into the low byte and its complement into the high byte. Port 2, bit 5 gives
// 0x25 and 0xDA, so the word is 0xDA25. Both inputs are cut to four bits, so port 17 counts as 1.
uint16_t pinWord(int16_t port, int16_t bit)
{
    const uint16_t v = uint16_t(((port & 15) * 16 + (bit & 15)) & 0xFF);
    return uint16_t(((255 - v) << 8) | v);
}

// The same layout for the baud number: 4 becomes 0xFB04. Only the low eight bits are used.
uint16_t baudWord(int16_t baudNumber)
{
    const uint16_t v = uint16_t(baudNumber & 255);
    return uint16_t(((255 - v) << 8) | v);
}

// The top byte is the type and the lower 24 bits are the serial: 0x05000102 splits into 5 and 258.
// The argument is unsigned so that a type of 128 or more is not turned negative by the shift.
int32_t deviceTypeOf(uint32_t typeAndSerial) { return int32_t(typeAndSerial >> 24); }
int32_t serialOf(uint32_t typeAndSerial) { return int32_t(typeAndSerial & 0xFFFFFF); }

// The text must match an entry exactly, so the caller trims it first. An empty list allows no
// version, unlike the bootloader list below.
bool hwVersionAllowed(const QStringList& allowed, const QString& moduleVersion)
{
    return allowed.contains(moduleVersion);
}

bool blVersionAllowed(const QString& articleList, int32_t moduleVersion)
{
    // Must come before the parser, which would turn an empty list into version 0 only. Here empty
    // allows every version.
    if (articleList.trimmed().isEmpty())
        return true;
    std::vector<BL_VERSION_STR> versions;
    QString err;
    // A list that cannot be read allows no version, so a typing error in the article blocks
    // programming.
    if (Check_BL_Versions(articleList, versions, err) != 0)
        return false;
    // One matching entry is enough. With 3-5,8- the version 4 matches an exact entry and 9 the
    // open range, while 6 is refused.
    for (const BL_VERSION_STR& v : versions) {
        if ((v.Kind == 0 && moduleVersion == v.Value) || (v.Kind == 1 && moduleVersion <= v.Value) ||
            (v.Kind == 2 && moduleVersion >= v.Value))
            return true;
    }
    return false;
}

void stateModuleChecks(ProduktionAutomatic& a)
{
    auto& st = productionStation();
    auto& v = a.values();
    ModuleRead m;
    QString err;
    int16_t status = 0;
    {
        QString part, hw, order;
        int32_t typeSerial = 0;
        // Each read depends on the one before, so the first failure stops the chain and its error
        // text is the one reported.
        status = read_HCS08_EEPromdaten(8, part, 12, kModuleTries, 1, err);
        if (status == 0)
            status = read_Modul_Value(4, typeSerial, QStringLiteral("LONG"), kModuleTries, 1, err, 0);
        if (status == 0)
            status = read_HCS08_EEPromdaten(68, hw, 2, kModuleTries, 1, err);
        if (status == 0)
            status = read_Modul_Value(83, m.bl, QStringLiteral("INTEGER"), kModuleTries, 1, err, 0);
        if (status == 0)
            status = read_HCS08_EEPromdaten(52, order, 8, kModuleTries, 1, err);
        if (status != 0) {
            A::fail(LNG_Get_Text(4404) + kCrLf + err);
            return;
        }
        m.part = part.trimmed();
        // Type and serial arrive in one 32-bit value; only the serial is kept.
        m.serial = serialOf(uint32_t(typeSerial));
        m.hw = hw;
        m.order = order;
    }
    gVA.Modul_HW_Version = m.hw.trimmed();
    gVA.Modul_BL_Version = m.bl;
    // Both verdicts are formed here but judged later in refusal, after the questions about the
    // module's history.
    const bool hwOk = hwVersionAllowed(st.gHWVersionList, gVA.Modul_HW_Version);
    const bool blOk = blVersionAllowed(gVA.BL_Version, gVA.Modul_BL_Version);

    // Only an order with an order text is checked for history, and only when the module found is
    // not the one that gVA names.
    if (!gVA.Auftrag_Text.trimmed().isEmpty() && gVA.Modul_Seriennummer != m.serial)
        repairHistory(m);
    if (!otherArticleAndTested(m))
        return;

    // repairHistory returns nothing, so a changed state is the sign that the item has already
    // ended and that nothing may be written.
    if (st.gAutomatState == PA_WERKSDATEN_CHECK) {
        const QString why = refusal(m, hwOk, blOk);
        if (!why.isEmpty()) {
            if (why != QLatin1String(" "))
                A::errorLine(why);
            st.gAutomatState = PA_ERROR;
            return;
        }
    }
    if (st.gAutomatState != PA_WERKSDATEN_CHECK)
        return;

    // identity and parameters
    v.CheckValue = pinWord(gVA.Port_nr, gVA.Bit_nr);
    // These two record whether a value was written that calls for a restart before the module can
    // be used further.
    bool identityChanged = false;
    bool pinChanged = false;
    QString pinText;
    bool idOk = false;
    const int32_t articleId = int32_t(gVA.Bootloader_ID.trimmed().toUInt(&idOk, 16));
    // The address block is written only if the module was not found under the article's own IDs
    // and those differ from the ones in gFA.
    if (v.FoundWithArticleIds == 0 && (articleId != gFA.Bootloader_ID || gVA.Bootloader_ID_NIBBLE != gFA.Bootloader_ID_NIBBLE)) {
        std::array<uint8_t, 6> block{};
        Build_Module_Address_Bytes(articleId, gVA.Bootloader_ID_ext, gVA.Bootloader_ID_NIBBLE, block);
        status = save_HCS08_EEPromdaten_Bytefeld(95, std::vector<uint8_t>(block.begin(), block.end()), 6, kArea,
                                                 kModuleTries, 1, err);
        identityChanged = true;
    }
    if (status == 0) {
        // The module is addressed again before the remaining values, because its identity may just
        // have been rewritten.
        status = Modul_adressieren(gMsgAddress, kModuleTries, 1, err);
        int32_t pin = 0;
        if (status == 0)
            status = read_Modul_Value(87, pin, QStringLiteral("INTEGER"), kModuleTries, 1, err, 0);
        // Both sides are cut to 16 bits because the value read may carry a sign: 0xDA25 can arrive
        // as -9691, which the mask turns back into 55845. An equal pin is not written, which saves
        // the restart.
        if (status == 0 && uint16_t(pin & 0xFFFF) != uint16_t(v.CheckValue)) {
            status = save_Modul_Value(87, double(uint16_t(v.CheckValue)), QStringLiteral("INTEGER"), kArea,
                                      kModuleTries, 1, err, 0);
            pinText = QStringLiteral("Setzen Sie den Bootloader-Pin auf B+");
            pinChanged = true;
        }
    }
    // Writing the baud does not set a restart flag. When programming is disabled, the state after
    // the download step compares the bus baud and restarts the module if needed.
    if (status == 0 && (gVA.Programm_Baudrate_BL != 0 || gVA.Programm_Disable == 1))
        status = save_Modul_Value(91, double(baudWord(gVA.Programm_Baudrate)), QStringLiteral("INTEGER"), kArea,
                                  kModuleTries, 1, err, 0);
    if (status == 0) {
        // A read-only name is left as it is in the module; drawing number and bootloader bus are
        // written in either case.
        if (gVA.Modulname_Readonly == 0)
            status = save_HCS08_EEPromdaten(127, padded(gVA.Modulname, 30), 30, kArea, kModuleTries, 1, err);
        if (status == 0)
            status = save_HCS08_EEPromdaten(20, padded(gVA.Zeichnungsnummer, 12), 12, kArea, kModuleTries, 1, err);
        if (status == 0)
            status = save_Modul_Value(157, double(gVA.Bootloader_CAN_Bus & 0xFF), QStringLiteral("BYTE"), kArea,
                                      kModuleTries, 1, err, 0);
    }
    const QString init = gVA.User_EEPROM_Erase.trimmed();
    // Emptied even when nothing is to be written, so the values of the previous item are not
    // carried over.
    v.UserEepromList.clear();
    if (status == 0 && !init.isEmpty() && init != QLatin1String("0")) {
        QString parseErr;
        // The whole text is parsed before its first block is written, so a mistake near the end
        // does not leave half of the user values in the module.
        if (Check_EEPROM_Init_String(init, v.UserEepromList, parseErr) != 0) {
            int16_t bold = -1;
            QVariant size(int16_t(9));
            QVariant clear(false);
            Production_Ext_Log(QStringLiteral("Fehler beim Prüfen der zu schreibenden EEPROM-Daten:") + kCrLf + parseErr,
                               255, bold, size, clear);
            v.UserEepromList.clear();
            st.gAutomatState = PA_ERROR;
            return;
        }
        for (const USER_EEPROM_INIT_STR& e : v.UserEepromList) {
            status =
                save_HCS08_EEPromdaten_Bytefeld(e.Address, e.Data, int32_t(e.Data.size()), kArea, kModuleTries, 1, err);
            // Stops at the first failed block so that the error text still belongs to it.
            if (status != 0)
                break;
        }
    }
    if (status != 0) {
        A::fail(QStringLiteral("Kommunikationsfehler beim Schreiben der Werksdaten ins Modul (VA):") + kCrLf + err);
        return;
    }
    // After a new identity or pin the module has to restart and be searched for again before the
    // download; otherwise the download can start directly.
    if (identityChanged || pinChanged) {
        QString powerErr;
        // The pin instruction is empty when only the identity changed. A failed power action is
        // logged but does not end the item: the search that follows shows whether the module is
        // back.
        if (Production_Ext_Power_Action(kRestart, v.HwBlPinArticle,
                                        QStringLiteral("Trennen Sie die Versorgung des Moduls und starten Sie es neu. "
                                                       "Drücken Sie erst danach OK.") +
                                            kCrLf + pinText,
                                        powerErr, gVA.Programm_Baudrate) != 0)
            A::errorLine(powerErr);
        st.gAutomatState = PA_RESCAN_VA_DOWNLOAD;
    } else {
        st.gAutomatState = PA_DOWNLOAD_START;
    }
    A::infoLine(QStringLiteral("Werksdaten / Moduldaten geschrieben."));
}

} // namespace kiv::production
