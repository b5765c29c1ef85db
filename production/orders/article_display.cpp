/*
 * Collects everything the window shows of the chosen article, from grid rows and text boxes to
 * check marks, colours and a warning, in one ArticleDisplay value. buildArticleDisplay picks
 * buildFa or buildVa by the mode and blanks the result when no article is chosen. Both builders
 * take their row titles by index from gridTitles, so the order there and the order of the rows
 * belong together. buildVa also looks at the S19 file on disk and corrects or clears fields of
 * gVA, so calling it changes shared state.
 */
#include "production/orders/article_display.h"

#include "can/can_baud_table.h"
#include "can/can_bittiming.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "production/bridge/production_ext.h"
#include "production/orders/status_display.h"
#include "records/production_globals.h"
#include "production/station/article_data.h"
#include "shell/helpers/general_helpers.h"
#include "shell/texts/lng.h"

#include <QFileInfo>

namespace kiv::production {
namespace {

QString baudName(int16_t number)
{
    QVariant v = QVariant::fromValue(int(number));
    QString err = QStringLiteral(" ");  // a miss goes into the text, no box
    int16_t user = 1;
    const QVariant r = Combobox_CAN_Get(CAN_BAUD_NR_TO_TXT, v, err, user);
    return r.toString();
}

// Types other than 0 and 1 all get the third text.
QString canHw(int32_t type, bool fromTable)
{
    if (fromTable)
        return LNG_Get_Text(type == 0 ? 1638 : type == 1 ? 1639 : 1640);
    return type == 0 ? QStringLiteral("CAN - Highspeed")
                     : type == 1 ? QStringLiteral("CAN - Lowspeed") : QStringLiteral("CAN - Singlewire");
}

// Through the unsigned cast a negative value shows its bits, -1 as FFFFFFFF, and not a minus sign.
QString hex32(int32_t v) { return QString::number(uint32_t(v), 16).toUpper(); }

ArticleDisplay buildFa()
{
    ArticleDisplay d;
    const QStringList t = gridTitles(true);
    QString serial = QString::number(gFA.Seriennummer);
    if (gFA.Seriennummer_Alt != 0)
        serial += QStringLiteral(" (ändern)");
    d.rows.push_back({t[0], serial, 0, true});
    d.rows.push_back({t[1], gFA.HW_Version});
    d.rows.push_back({t[2], gFA.Zeichnungsnummer});
    d.rows.push_back({t[3], canHw(gFA.CAN_HW_Type, false)});
    d.rows.push_back({t[4], baudName(gFA.Baudrate)});
    d.rows.push_back({t[5], Format_BL_ID_Text(hex32(gFA.Bootloader_ID), int16_t(gFA.Bootloader_ID_ext),
                                              int16_t(gFA.Bootloader_ID_NIBBLE))});
    d.rows.push_back({t[6], gFA.HW_BL_active != 0
                                ? QString::number(gFA.Port_nr) + QStringLiteral(" - ") + QString::number(gFA.Bit_nr)
                                : QStringLiteral("0 - 0")});
    // The warning needs both an order and a Teilenummer, so a record without them does not raise
    // it by its serial number 0.
    if (!gFA.Fertigungsauftrag.isEmpty() && gFA.Seriennummer == 0 && !gFA.Teilenummer.isEmpty())
        d.warning = QStringLiteral("Achtung, als nächstes wird die S/N 0 programmiert. Ist das wirklich richtig?");
    d.baudNumber = gFA.Baudrate;
    d.stueckzahl = stueckzahlText();
    d.labelCount = gFA.Label_Anzahl;
    d.labelTooltip = QStringLiteral("Hier kann die Anzahl der zu druckenden Labels geändert werden. Labeltypen = ") +
                     gFA.Label_Typ;
    return d;
}

// Rows 4 and 5 wait in sw and baud until Programm_Disable has been looked at, because that case
// rewrites both. The programme row must stay the fourth one added, as it is addressed there as
// rows[3].
ArticleDisplay buildVa()
{
    ArticleDisplay d;
    const QStringList t = gridTitles(false);
    auto& va = gVA;
    d.texts = {{QStringLiteral("tbEditVerkaufNr"), va.VA_Artikelnummer},
               {QStringLiteral("tbEditBez"), va.Artikelbezeichnung},
               {QStringLiteral("tbEditZeichnung"), va.Zeichnungsnummer},
               {QStringLiteral("tbEditFertigungsNr"), va.Teilenummer},
               {QStringLiteral("tbHWVersion"), va.HW_Version},
               {QStringLiteral("tbBLVersion"), va.BL_Version},
               {QStringLiteral("tbEditKundenNr"), va.Endkundenartikelnummer}};
    d.rows.push_back({t[0], va.Zeichnungsnummer});
    d.rows.push_back({t[1], va.Teilenummer.isEmpty()
                                ? QStringLiteral("n/a")
                                : va.Teilenummer + QStringLiteral(" (Rev. ") + va.HW_Version + QStringLiteral(")")});
    d.rows.push_back({t[2], canHw(gFA.CAN_HW_Type, true)});

    const QString path = articleS19Path(va.Programmcode_Pfad, va.Programmcode_Name);
    // s19Path keeps the separators as stored; the converted copy below serves the file access.
    d.s19Path = path;
    // the stored path may use either separator
    const QString file = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    GridRow prog{t[3], va.Programmcode_Name};
    const QFileInfo fi(file);
    // An empty path fits neither branch, so the name is then shown without a remark.
    if (!path.isEmpty() && !fi.exists()) {
        prog.value += LNG_Get_Text(1633);
        prog.colour = 255;
    } else if (fi.exists()) {
        const QDateTime fileTime = fi.lastModified();
        const auto stored = storedFileTime(va.Programmcode_DateTime.trimmed());
        // Colour 0 is set only for a stored time that compares equal to the file's. A stored text
        // that storedFileTime cannot read is not empty and so ends in the last branch as unequal.
        if (!fileTime.isValid() || va.Programmcode_DateTime.trimmed().isEmpty()) {
            prog.value += QStringLiteral(" - Änderungsdatum leer");
            prog.colour = 255;
        } else if (stored && Compare_File_Date(*stored, fileTime) == 0) {
            prog.colour = 0;
        } else {
            prog.value += QStringLiteral(" - Änderungsdatum ungleich");
            prog.colour = 255;
        }
    }
    d.rows.push_back(prog);

    QStringList records;
    // Only S0 records that s19_Check_Line accepts with 0 contribute a text, and libText and
    // libBack are set only when s0CheckDetails finds details among them.
    if (!path.isEmpty() && fi.isFile() && s19_Read_S0(file, records) == 0) {
        QStringList texts;
        for (QString r : records) {
            QString text;
            if (s19_Check_Line(r, text, QStringLiteral("S0"), 0) == 0)
                texts << text;
        }
        if (const auto lib = s0CheckDetails(texts)) {
            d.libText = *lib;
            d.libBack = 0x00FF00;
        }
    }

    d.userBaudRegister = 0;
    QString regText;
    bool regFailed = false;
    // Only number 99 has its register value parsed. If that fails, userBaudRegister stays 0 and
    // the row gets colour 255.
    if (va.Programm_Baudrate == 99) {
        int32_t reg = 0;
        regFailed = CAN_Baud_Reg_Parse(va.Programm_User_Baudrate, reg, regText) != 0;
        if (!regFailed)
            d.userBaudRegister = reg;
    }
    GridRow baud{t[5], baudName(va.Programm_Baudrate) + regText, regFailed ? 255 : 0};
    if (va.Programm_Baudrate_BL == 1)
        baud.value += QStringLiteral(" (=Baudrate Programm)");
    d.baudNumber = va.Programm_Baudrate;
    d.checks.push_back({QStringLiteral("chBaudBL"), va.Programm_Baudrate_BL == 1});
    d.checks.push_back({QStringLiteral("chCANopen"), va.CANopen_Active > 0});
    GridRow sw{t[4], va.Programm_SW_Version};
    d.texts.push_back({QStringLiteral("tbSWVersion"), va.Programm_SW_Version});

    // The clearing has to follow the copies: path, tbEditPfad and tbSWVersion already hold their
    // values for this display. The grid shows text 1642 instead and loses any file remark with its
    // colour. Later readers of gVA find name, path and version empty.
    if (va.Programm_Disable != 0) {
        d.checks.push_back({QStringLiteral("chFlashActive"), false});
        d.texts.push_back({QStringLiteral("tbEditPfad"), path});
        d.rows[3].value = LNG_Get_Text(1642);
        d.rows[3].colour = 0;
        sw.value = LNG_Get_Text(1642);
        va.Programmcode_Name.clear();
        va.Programmcode_Pfad.clear();
        va.Programm_SW_Version.clear();
        baud.title = QStringLiteral("Bootloader-Baudrate");
        d.progBaudCaption = QStringLiteral("Bootloader-Baudrate");
    } else {
        d.checks.push_back({QStringLiteral("chFlashActive"), true});
        d.texts.push_back({QStringLiteral("tbEditPfad"), path});
        d.progBaudCaption = QStringLiteral("Programm-Baudrate");
    }
    d.rows.push_back(sw);
    d.rows.push_back(baud);
    d.rows.push_back({t[6], Format_BL_ID_Text(va.Bootloader_ID, int16_t(va.Bootloader_ID_ext),
                                              int16_t(va.Bootloader_ID_NIBBLE))});
    d.rows.push_back({t[7], QString::number(va.Port_nr) + QStringLiteral(" - ") + QString::number(va.Bit_nr)});

    d.texts.push_back({QStringLiteral("tbEditModulname"), va.Modulname});
    // The correction goes into gVA as well, so that the record and the position shown agree.
    if (va.Bootloader_CAN_Bus < 0 || va.Bootloader_CAN_Bus > 4)
        va.Bootloader_CAN_Bus = 0;
    d.blCanPosition = va.Bootloader_CAN_Bus;
    d.texts.push_back({QStringLiteral("tbEditHWPort"), QString::number(va.Port_nr)});
    d.texts.push_back({QStringLiteral("tbEditHWBit"), QString::number(va.Bit_nr)});
    d.hwPinsGreen = va.Port_nr >= 1 && va.Bit_nr >= 1;
    d.checks.push_back({QStringLiteral("chRM_HWBLChange"), va.RM_HWBLChange != 0});
    d.texts.push_back({QStringLiteral("tbRM_HWBLPin"), va.RM_HWBLPin});
    d.checks.push_back({QStringLiteral("chRM_HWBLGND"), va.RM_HWBLGND != 0});
    // Each part falls back on its own; with neither date nor text the line reads "n/a: n/a".
    const QString info = (va.Change_Date.trimmed().isEmpty() ? QStringLiteral("n/a") : va.Change_Date.trimmed()) +
                         QStringLiteral(": ") +
                         (va.Change_Info.trimmed().isEmpty() ? QStringLiteral("n/a") : va.Change_Info.trimmed());
    d.texts.push_back({QStringLiteral("lbInfo"), info});
    d.texts.push_back({QStringLiteral("tbEraseUserEEPROM"), va.User_EEPROM_Erase});
    d.texts.push_back({QStringLiteral("tbPictures"), va.Bildname});
    // Codes -1 to 5 map to positions 0 to 6; a value outside, such as 9, becomes 0 in gVA and so
    // position 1.
    if (va.KIV_Codes < -1 || va.KIV_Codes > 5)
        va.KIV_Codes = 0;
    d.kivCodesPosition = va.KIV_Codes + 1;
    d.checks.push_back({QStringLiteral("chKlischee"), va.Klischee_Active != 0});
    d.texts.push_back({QStringLiteral("lbKlischee"), va.Klischee_Txt});
    d.stueckzahl = stueckzahlText();
    return d;
}

} // namespace

// Seven titles in FA mode, eight otherwise. The builders address them by number, so inserting one
// shifts the titles of all rows behind it.
QStringList gridTitles(bool faMode)
{
    if (faMode)
        return {QStringLiteral("Nächste Seriennummer"), QStringLiteral("HW-Version"), QStringLiteral("Zeichnungsnummer"),
                QStringLiteral("CAN-HW"), QStringLiteral("BL-Baudrate"), QStringLiteral("Bootloader ID"),
                QStringLiteral("HW-Bootloader")};
    return {QStringLiteral("Zeichnungsnummer"), QStringLiteral("FA-Teilenummer"), LNG_Get_Text(1641),
            QStringLiteral("Programm Name"), QStringLiteral("Programm SW Version"), QStringLiteral("Programm Baudrate"),
            QStringLiteral("Bootloader ID"), QStringLiteral("HW-Bootloader")};
}

// Day-first formats are tried before ISO order: 05.03.2024 07:05 fits the second, 5.3.2024 7:05
// the fourth. The last format takes ISO order with a blank in place of the T. An empty text fits
// none and gives nullopt.
std::optional<QDateTime> storedFileTime(const QString& text)
{
    for (const char* f : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "d.M.yyyy H:mm:ss", "d.M.yyyy H:mm"}) {
        const QDateTime t = QDateTime::fromString(text, QString::fromLatin1(f));
        if (t.isValid())
            return t;
    }
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid())
        t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (t.isValid())
        return t;
    return std::nullopt;
}

// Takes the text behind "//" from the tagged records; a tagged text without slashes continues it,
// so "//LIB 1" followed by "23" gives "LIB 123". Continuations before the first "//" are dropped,
// and a further "//" starts over. nullopt means no tagged text had one.
std::optional<QString> s0CheckDetails(const QStringList& texts)
{
    const QString tag = QString::fromLatin1(kS0MarkerCheck);
    std::optional<QString> lib;
    for (const QString& t : texts) {
        if (!t.startsWith(tag))
            continue;
        const int slash = int(t.indexOf(QLatin1String("//")));
        if (slash >= 0)
            lib = t.mid(slash + 2).trimmed();
        else if (lib)
            *lib += t.mid(tag.size()).trimmed();
    }
    return lib;
}

// The builder runs even when no article is chosen, so the blank display carries the same titles,
// text names and check names as a filled one.
ArticleDisplay buildArticleDisplay(bool faMode)
{
    ArticleDisplay d = faMode ? buildFa() : buildVa();
    if (faMode ? !gFA.Teilenummer.isEmpty() : !gVA.VA_Artikelnummer.isEmpty())
        return d;
    // no article chosen: the titles with empty values, none of an article shown before
    for (GridRow& r : d.rows)
        r = GridRow{r.title, QString()};
    for (auto& t : d.texts)
        t.second.clear();
    for (auto& c : d.checks)
        c.second = false;
    d.libText.clear();
    d.s19Path.clear();
    d.warning.clear();
    d.hwPinsGreen = false;
    d.labelCount.clear();
    return d;
}

} // namespace kiv::production
