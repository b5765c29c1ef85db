// States 61 and 71 of a sales-order item: what state 40 and the download wrote is read back
// and compared with the article; then the programming log, the notes on the module's
// history, the station's state and the test-bench question.
#include "production/sequencer/va_states.h"

#include "factorydb/factorydb_services.h"
#include "factorydb/log_queries.h"
#include "factorydb/logdb/run_log.h"
#include "factorydb/logdb/run_log_writers.h"
#include "factorydb/store/store_spec.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/protocol/eeprom_access.h"
#include "production/bridge/production_ext.h"
#include "production/bridge/production_view.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "production/sequencer/produktion_automatic.h"
#include "production/station/production_station.h"
#include "production/user_eeprom_init.h"
#include "shell/helpers/general_helpers.h"
#include "shell/prompt/msg_box.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"

#include <QElapsedTimer>

namespace kiv::production {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
using A = ProduktionAutomatic;

QString hex(uint32_t v, int digits) { return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper(); }

// The checks in order; the first failure's text, or empty.
QString verification(const ProduktionAutomaticValues& v)
{
    QString err;
    QString text;
    if (read_HCS08_EEPromdaten(20, text, 12, kModuleTries, 1, err) != 0)
        return QStringLiteral("Fehler bei read_HCS08_EEPromdaten(EEPROM_Adresse_Zeichnungsnummer):") + kCrLf + err;
    if (text.trimmed() != gVA.Zeichnungsnummer.trimmed())
        return QStringLiteral("Geschriebene Zeichnungsnummer stimmt nicht überein: '") + text.trimmed() +
               QStringLiteral("' <> '") + gVA.Zeichnungsnummer.trimmed() + QStringLiteral("'");

    int32_t bus = 0;
    if (read_Modul_Value(157, bus, QStringLiteral("BYTE"), kModuleTries, 1, err, 0) != 0)
        return QStringLiteral("Fehler bei read_HCS08_EEPromdaten(EEPROM_Adresse_BL_CAN_Bus):") + kCrLf + err;
    if (QString::number(bus) != QString::number(gVA.Bootloader_CAN_Bus))
        return QStringLiteral("Geschriebene Bootloader CAN Bus Nr stimmt nicht überein: '") + QString::number(bus) +
               QStringLiteral("' <> '") + QString::number(gVA.Bootloader_CAN_Bus) + QStringLiteral("'");

    std::vector<uint8_t> block;
    if (read_HCS08_EEPromdaten_Bytefeld(95, block, 6, kModuleTries, 1, err) != 0)
        return QStringLiteral("Fehler bei read_HCS08_EEPromdaten_Bytefeld(EEPROM_Adresse_Bootloader_ID_ext):") + kCrLf +
               err;
    block.resize(6);
    const uint32_t id = (uint32_t(block[1]) << 24) | (uint32_t(block[2]) << 16) | (uint32_t(block[3]) << 8) | block[4];
    bool ok = false;
    const uint32_t articleId = gVA.Bootloader_ID.trimmed().toUInt(&ok, 16);
    if (!ok || id != articleId)
        return QStringLiteral("Geschriebene Bootloader ID stimmt nicht überein: ") + hex(id, 8) + QStringLiteral("h <> ") +
               gVA.Bootloader_ID;

    int32_t pin = 0;
    if (read_Modul_Value(87, pin, QStringLiteral("INTEGER"), kModuleTries, 1, err, 0) != 0)
        return QStringLiteral("Fehler bei read_HCS08_EEPromdaten_VALUE(EEPROM_Adresse_Portbyte1):") + kCrLf + err;
    if (uint16_t(pin & 0xFFFF) != uint16_t(v.CheckValue))
        return QStringLiteral("Geschriebener Portpin für HW-BL stimmt nicht überein: 0x") + hex(uint16_t(pin & 0xFFFF), 4) +
               QStringLiteral(" <> 0x") + hex(uint16_t(v.CheckValue), 4);

    QString sw;
    if (read_HCS08_EEPromdaten(107, sw, 20, kModuleTries, 1, err) != 0)
        return QStringLiteral("Fehler bei read_HCS08_EEPromdaten(EEPROM_Adresse_SW_Version):") + kCrLf + err;
    if (gVA.Programm_Disable == 0 && !gVA.Programm_SW_Version.trimmed().isEmpty()) {
        if (sw.trimmed() != gVA.Programm_SW_Version.trimmed())
            return QStringLiteral("SW-Version stimmt noch nicht! Soll: ") + gVA.Programm_SW_Version +
                   QStringLiteral(" <=> Ist: ") + sw.trimmed();
        A::infoLine(QStringLiteral("SW-Version OK: ") + sw.trimmed());
    } else {
        A::infoLine(QStringLiteral("SCAN weiterhin OK, SW-Version: ") + sw.trimmed());
    }

    QString name;
    if (read_HCS08_EEPromdaten(127, name, 30, kModuleTries, 1, err) != 0)
        return QStringLiteral("Fehler bei read_HCS08_EEPromdaten(EEPROM_Adresse_Modulname):") + kCrLf + err;
    if (name.trimmed() != gVA.Modulname.trimmed())
        return QStringLiteral("Modulname stimmt noch nicht! Soll: ") + gVA.Modulname + QStringLiteral(" <=> Ist: ") + name.trimmed();
    A::infoLine(QStringLiteral("Modulname OK: ") + name.trimmed());

    const QString init = gVA.User_EEPROM_Erase.trimmed();
    if (!init.isEmpty() && init != QLatin1String("0")) {
        for (const USER_EEPROM_INIT_STR& e : v.UserEepromList) {
            std::vector<uint8_t> read;
            const int32_t n = int32_t(e.Data.size());
            if (read_HCS08_EEPromdaten_Bytefeld(e.Address, read, n, kModuleTries, 1, err) != 0)
                return QStringLiteral("Fehler bei read_HCS08_EEPromdaten_Bytefeld() beim Prüfen des EEPROM-Bereichs:") +
                       kCrLf + err;
            read.resize(size_t(n));
            for (int32_t i = 0; i < n; ++i)
                if (read[size_t(i)] != e.Data[size_t(i)])
                    return QStringLiteral("Fehler beim Überprüfen der geschriebenen User-EEPROM-Daten an Adresse ") +
                           QString::number(e.Address + i) + QStringLiteral("! Soll: ") +
                           QString::number(e.Data[size_t(i)]) + QStringLiteral(" <=> Ist: ") +
                           QString::number(read[size_t(i)]);
        }
        A::infoLine(QStringLiteral("Geschrieben Daten des User EEPROM OK"));
    }
    return {};
}

// The module holds the new program, but no log row counts it: an event row of its own
// names it (the run's end row may cut its error text before that line).
void recordNotLogged(const QString& serial, const QString& why)
{
    PRODUCTION_LOG_STR rec;
    Production_Log_Fill_Order(rec, 1, 5, 50, gFA_Mode);
    rec.log_title = LNG_Get_Text(4305).arg(serial);
    rec.log_text = kiv::factorydb::store::maskSecrets(why);
    int16_t writeRow = -1;
    int16_t silent = 0;
    Production_Log_DB_Status(rec, writeRow, silent);
}

void testBenchQuestion()
{
    if (gProductionActive != 0 || gProductionIgnoreActive != 0)
        return;
    int32_t defaultButton = 1;
    const int32_t answer = frmMsgBox::MsgCstm(
        QStringLiteral("Ist dies ein Duzozeza-Rechner? Wenn ja, bitte auf 'Ja' klicken!") + kCrLf + kCrLf +
            QStringLiteral("Hinweis: Ein Duzozeza-Rechner startet automatisch mit dem Produktionsfenster auf"),
        QStringLiteral("Duzozeza-Rechner"), 4, defaultButton, true, false, QStringLiteral("Nicht mehr nachfrragen"), false,
        {QStringLiteral("Ja"), QStringLiteral("Nein")});
    if (answer == 1) {
        gProductionActive = 1;
        Save_Config_INI(QStringLiteral("ProductionActive"), 1);
    } else if (frmMsgBox::MsgDontAsk) {
        gProductionIgnoreActive = 1;
        Save_Config_INI(QStringLiteral("ProductionIgnoreActive"), 1);
    }
}

} // namespace

void stateVerify(ProduktionAutomatic& a)
{
    auto& st = productionStation();
    const uint32_t typeSerial = (uint32_t(gScanBytes[0][0] & 0xFF) << 24) | (uint32_t(gScanBytes[0][1] & 0xFF) << 16) |
                                (uint32_t(gScanBytes[0][2] & 0xFF) << 8) | uint32_t(gScanBytes[0][3] & 0xFF);
    gVA.Modul_Seriennummer = serialOf(typeSerial);
    // the top byte, also from 128 on
    gVA.Modul_Geraetetyp = deviceTypeOf(typeSerial);
    const QString failed = verification(a.values());
    if (failed.isEmpty()) {
        st.gAutomatState = PA_LOG;
        return;
    }
    A::fail(QStringLiteral("Überprüfen EEPROM Daten fehlgeschlagen:") + kCrLf + failed);
}

void stateLog(ProduktionAutomatic& a)
{
    auto& st = productionStation();
    auto& v = a.values();
    gVA.Run_Seconds = kiv::helpers::roundHalfEven(double(a.clock() - v.StartTick) / 1000.0);
    // a fresh tested flag for every item
    gVA.Tester_Logged = 0;
    const QString serial = QString::number(gVA.Modul_Seriennummer);
    if (gProductionLogOff == 0) {
        A::infoLine(QStringLiteral("Schreibe Daten in die Logdatenbank..."));
        if (auto* view = productionView())
            view->processEvents();
        QElapsedTimer t;
        t.start();
        QString err;
        const int16_t logged = DB_ADO_Save_Logdaten_Produktion(0, gVA, gVA.VA_Artikelnummer, err);
        if (logged == kLogOrderComplete) {
            // the store's count, as another station left it
            st.gCountUnread = false;
            A::fail(err + kCrLf + LNG_Get_Text(4305).arg(serial));
            return;
        }
        if (logged != 0) {
            A::fail(QStringLiteral("Loggen der Daten in die Datenbank fehlgeschlagen!") + kCrLf +
                    QStringLiteral("Dauer SQL-Speichervorgang: ") + QString::number(t.elapsed() / 1000) +
                    QStringLiteral("s") + QStringLiteral(" nicht erfolgreich:") + kCrLf + err + kCrLf +
                    LNG_Get_Text(4305).arg(serial));
            recordNotLogged(serial, err);
            return;
        }
        const QString mirrorFailed = kiv::factorydb::logdb::lastMirrorFailure();
        if (!mirrorFailed.isEmpty())
            A::noteLine(LNG_Get_Text(4306).arg(serial, mirrorFailed).arg(kiv::factorydb::logdb::pendingMirrorRuns()));
        QString e;
        st.gCountUnread = DB_ADO_Read_Logdaten_Produktion(0, gVA, gVA.VA_Artikelnummer, e).toInt() != 0;
        if (st.gCountUnread)
            A::errorLine(LNG_Get_Text(4307) + kCrLf + e);
        if (gVA.Tester_Logged == 0)
            A::errorLine(QStringLiteral("S/N ") + serial + QStringLiteral(" wurde nicht vom Tester geloggt!"));
        if (gVA.Prog_Count_Before > 0)
            A::bigNoteLine(QStringLiteral("S/N ") + serial + QStringLiteral(" wurde bereits zum ") +
                           QString::number(gVA.Prog_Count_Before) + QStringLiteral(". mal geflasht.") + kCrLf +
                           QStringLiteral("Achtung! Eventuell haben Sie eine doppelte Seriennumer!"));
        if (gVA.Old_Log_DB == 1)
            A::noteLine(QStringLiteral("Die Daten wurden in die alte Logdatenbank geloggt."));
        PRODUCTION_LOG_STR rec;
        Production_Log_Fill(rec, 0, 0, 0, QString());
        rec.status_text = QStringLiteral("STAT_OK");
        if (DB_ADO_Save_Produktion_Auto_Updater(4, rec).toInt() != 0)
            A::errorLine(QStringLiteral("Fehler beim Loggen des PC-Status in die Datenbank"));
        testBenchQuestion();
    } else {
        A::errorLine(QStringLiteral("Nicht geloggt da auf Benutzerwunsch ausgeschaltet."));
    }
    A::infoLine(QStringLiteral("Benötigte Zeit: ") + QString::number(gVA.Run_Seconds) + QStringLiteral("s"));
    A::successLine((gVA.Programm_Disable == 1 ? QStringLiteral("Parametrierung") : QStringLiteral("Downloadvorgang")) +
                   QStringLiteral(" erfolgreich beendet!"));
    v.ItemDone = 1;
    if (gFA_Mode != 1 && st.gWerksdatenOnly == 1)
        st.gFA_FlashOk = 1;
    // without logging there is no tested check: the item is complete
    st.gAutomatState = (gProductionLogOff != 0 || gVA.Tester_Logged != 0) ? PA_END : PA_ERROR;
}

} // namespace kiv::production
