/*
 * Loads the data of one order number into the shared records gFA and gVA and clears them again.
 * The FA path reads the factory record directly; the VA path reads the sales article first and
 * then the factory record of its part number. Both count the modules already logged, note in
 * gCountUnread whether that count failed, and end with the relay matrix step. The first failing
 * step returns its status with a message, and the records keep what was filled up to then. The VA
 * path reaches the log and the bootloader version check through a replaceable port.
 */
#include "production/station/article_data.h"

#include "platform/state/port.h"

#include "factorydb/log_queries.h"
#include "factorydb/store/station_info.h"
#include "factorydb/werksdaten_read.h"
#include "factorydb/verkaufsartikel_read.h"
#include "flasher/s19/s0_header.h"
#include "production/bridge/production_ext.h"
#include "records/production_globals.h"
#include "production/sequencer/sequencer_module_search.h"
#include "production/station/production_station.h"
#include "shell/settings/settings_production.h"

namespace {
ArticleLogPort defaults()
{
    ArticleLogPort p;
    p.readProductionLog = [](int16_t mode, VERKAUFSARTIKEL_STR& rec, const QString& text, QString& err) {
        return int16_t(DB_ADO_Read_Logdaten_Produktion(mode, rec, text, err).toInt());
    };
    p.checkBlVersions = [](const QString& text, QStringList& list, QString& err) {
        std::vector<BL_VERSION_STR> versions;
        const int16_t r = Check_BL_Versions(text, versions, err);
        // the list keeps its elements as texts; the parse checks them
        list.clear();
        // The list was emptied before this test, so a failed check leaves no versions of an
        // earlier article behind. "1.2,,1.3" gives two elements, because empty parts are skipped.
        if (r == 0)
            for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
                list << item.trimmed();
        return r;
    };
    return p;
}

int16_t relayMatrixStep(QString& errText)
{
    // All three matrix fields must be set and the programming box active before the matrix is
    // initialised. Otherwise the step counts as done with 0, so articles without a matrix load
    // normally.
    if (!gFA.RelMatrix_Adapter.isEmpty() && !gFA.RelMatrix_CAN_Type.isEmpty() && !gFA.RelMatrix_P_GND.isEmpty()
        && gProductionProgBoxActive == 1)
        return Production_Ext_RelaisMatrix_Init(errText);
    return 0;
}

int16_t loadFa(const QString& number, QString& errText)
{
    // Order number and quantity belong to the order, not to the part, yet they sit in the record
    // the read below receives. They are put back before the status is tested, so a failed load
    // keeps them too.
    const QString order = gFA.Fertigungsauftrag;
    const int32_t ordered = gFA.Stueck;
    QString dbErr;
    // with the log read: the next serial number of the part (highest logged + 1)
    const int16_t status = DB_ADO_Read_Werksdaten(1, gFA, number, 0, dbErr);
    gFA.Fertigungsauftrag = order;
    gFA.Stueck = ordered;
    if (status == 7) {
        errText = QStringLiteral("Teilenummer ") + number + QStringLiteral(" nicht in der Werksdatenbank gefunden!");
        return status;
    }
    if (status != 0) {
        errText = QStringLiteral("Fehler beim Laden der Teilenummer ") + number;
        return status;
    }
    // This must follow the restoring of the order number, since the count is taken for part number
    // and order together.
    if (!gFA.Fertigungsauftrag.isEmpty()) {
        // the modules of this part number and order already logged: the read sets Stueck_Geloggt
        int32_t unused = 0;
        QString logErr;
        const int16_t r = int16_t(DB_ADO_Read_Logdaten(0, gFA, gFA.Teilenummer, unused, logErr).toInt());
        productionStation().gCountUnread = r != 0;
        if (r != 0) {
            errText = QStringLiteral("Fehler beim Laden der Anzahl bereits mit Werksdaten programmierter Module der "
                                     "Teilenummer ") +
                      gFA.Teilenummer + (logErr.isEmpty() ? QString() : QStringLiteral(":\r\n") + logErr);
            return r;
        }
    } else {
        // Without an order there is nothing to count. The flag is cleared as well, so that a
        // failed count of an earlier order does not linger.
        productionStation().gCountUnread = false;
        gFA.Stueck_Geloggt = 0;
    }
    return relayMatrixStep(errText);
}

int16_t loadVa(const QString& number, QString& errText)
{
    auto& st = productionStation();
    QString dbErr;
    int16_t status = DB_ADO_Produktion_Read_Verkaufsartikel(1, gVA, number, dbErr);
    if (status == 7) {
        errText = QStringLiteral("Artikelnummer ") + number + QStringLiteral(" nicht in der Datenbank gefunden!");
        return status;
    }
    if (status != 0) {
        errText = QStringLiteral("Fehler beim Laden des Verkaufsartikels ") + number;
        return status;
    }
    // The key is the part number that the article read has just put into gVA, so the two reads
    // cannot be swapped.
    status = DB_ADO_Read_Werksdaten(1, gFA, gVA.Teilenummer, 1, dbErr);
    if (status != 0) {
        errText = QStringLiteral("FA-Teilenummer ") + gVA.Teilenummer +
                  QStringLiteral(" wurde nicht in der Werksdatenbank gefunden! Der VA-Artikel ") + gVA.VA_Artikelnummer +
                  QStringLiteral(" ") + gVA.Artikelbezeichnung + QStringLiteral(" muss zuerst aktualisiert werden!");
        return status;
    }
    // The article may replace the two HW_BL pins of the factory record. This has to come after the
    // factory read, which fills gFA, and the original pins are saved in gVA before they are
    // overwritten. With a value of 0 or less all four fields stay as they are.
    if (gVA.RM_HWBLChange > 0) {
        gVA.RM_HWBLPin_Orig = gFA.RelMatrix_P_HW_BL;
        gVA.RM_HWBLGND_Orig = gFA.RelMatrix_P_HW_BL_GND;
        gFA.RelMatrix_P_HW_BL = gVA.RM_HWBLPin;
        gFA.RelMatrix_P_HW_BL_GND = gVA.RM_HWBLGND;
    }
    auto& port = articleLogPort();
    if (!gVA.Auftrag.ANR.isEmpty()) {
        QString e;
        const int16_t r = port.readProductionLog(0, gVA, gVA.VA_Artikelnummer, e);
        // The flag is set before the return, so the station state shows the unread count even
        // though the load stops here.
        st.gCountUnread = r != 0;
        if (r != 0) {
            errText = QStringLiteral("Fehler beim Laden der Anzahl bereits programmierter Module der Teilenummer ") +
                      gVA.Teilenummer + (e.isEmpty() ? QString() : QStringLiteral(":\r\n") + e);
            return r;
        }
    } else {
        st.gCountUnread = false;
        gVA.Programmed_Count = 0;
    }
    QString msg;
    // A revision text that cannot be parsed ends the load with 6, whatever status the parser gave;
    // the bootloader check below passes its own status on.
    if (HW_Revision_List_Parse(gVA.HW_Version, st.gHWVersionList, msg) != 0) {
        errText = QStringLiteral("Fehler HW-Version: ") + msg;
        return 6;
    }
    msg.clear();
    const int16_t bl = port.checkBlVersions(gVA.BL_Version, st.gBLVersionList, msg);
    if (bl != 0) {
        errText = QStringLiteral("Fehler BL-Version: ") + msg;
        return bl;
    }
    QString e;
    int16_t r = port.readProductionLog(11, gVA, gVA.VA_Artikelnummer, e);
    if (r != 0) {
        errText = QStringLiteral("Fehler beim Suchen von bereits programmierten Baugruppen");
        return r;
    }
    // The search of mode 12 is narrowed to the very same s19 file, so it only makes sense when the
    // article names one.
    if (!gVA.Programmcode_Name.isEmpty()) {
        r = port.readProductionLog(12, gVA, gVA.VA_Artikelnummer, e);
        if (r != 0) {
            errText = QStringLiteral("Fehler beim Suchen von bereits programmierten Baugruppen mit genau dieser s19-Datei");
            return r;
        }
    }
    return relayMatrixStep(errText);
}
using Slot = kiv::state::PortSlot<ArticleLogPort, defaults>;
} // namespace

ArticleLogPort& articleLogPort() { return Slot::get(); }

void setArticleLogPort(ArticleLogPort port) { Slot::set(std::move(port)); }

void resetArticleLogPort() { Slot::reset(); }

int16_t Load_Article_Data(const QString& number, int16_t faMode, QString& errText)
{
    // Every mode other than 1 takes the VA path.
    return faMode == 1 ? loadFa(number, errText) : loadVa(number, errText);
}

void Reset_Order_Data()
{
    // The mode comes from the shared gFA_Mode here, not from a parameter as in Load_Article_Data,
    // so it must still be the mode the data was loaded with. The other record is left alone, and
    // so are the order number in gFA, gVA.Auftrag and gCountUnread.
    if (gFA_Mode != 1) {
        gVA.VA_Artikelnummer.clear();
        gVA.Artikelbezeichnung.clear();
        gVA.Zeichnungsnummer.clear();
        gVA.Endkundenartikelnummer.clear();
        gVA.Teilenummer.clear();
        gVA.HW_Version.clear();
        gVA.Programmcode_Name.clear();
        gVA.Programmcode_Pfad.clear();
        gVA.Programm_SW_Version.clear();
        gVA.Modulname.clear();
        gVA.Programm_Baudrate = 5;
        gVA.Port_nr = 0;
        gVA.Bit_nr = 0;
        gVA.Bootloader_ID = QStringLiteral("1FFFFFF0");
        gVA.Bootloader_ID_NIBBLE = 0;
        gVA.Bootloader_ID_ext = 2;
        gVA.Last_VA_Value = 0;
        productionStation().gLastBaudChecked = 0;
    } else {
        gFA.Seriennummer = 0;
        gFA.HW_Version.clear();
        gFA.Zeichnungsnummer.clear();
        gFA.CAN_HW_Type = 0;
        gFA.Stueck = 0;
        gFA.Stueck_Geloggt = 0;
        gFA.Baudrate = 5;
    }
}

int16_t Compare_File_Date(const QDateTime& stored, const QDateTime& file)
{
    // A missing date never matches, not even another missing one.
    if (!stored.isValid() || !file.isValid())
        return 6;
    // wall-clock difference, so that a daylight-saving shift counts as one hour
    const qint64 d = stored.date().daysTo(file.date()) * 86400 + stored.time().secsTo(file.time());
    // Stored 23:30:00 and file 00:30:00 on the next day give 86400 - 82800 = 3600, which is
    // accepted; 00:31:00 gives 3660 and is refused. Milliseconds do not count, since secsTo
    // ignores them.
    if (d == 0 || d == 3600 || d == -3600)
        return 0;
    return 6;
}

QString Get_Windows_User() { return kiv::factorydb::store::StationInfo::fromEnvironment().userName; }
