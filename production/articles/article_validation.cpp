/*
 * Turns the contents of the article editor into a sales article record, or into an error message.
 * The steps run in a fixed order and share one message text; most start only while it is empty, so
 * a failure in one step keeps the later ones from running. The S19 step parses the file's S0
 * records into globals, compares the article's drawing or part number with them and, after two
 * confirmations, can write a missing value into the file. The record is fit for saving only when
 * the returned status is 0.
 */
#include "production/articles/article_validation.h"

#include "platform/state/port.h"

#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "flasher/selection/module_selection.h"
#include "production/articles/article_pictures.h"
#include "production/orders/order_store.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "production/sequencer/sequencer_module_search.h"
#include "production/user_eeprom_init.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace kiv::production {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("VerkaufsdatenToStruct");


// The user-EEPROM text as the VA run parses it; the entries are not needed here.
int16_t checkEepromText(const QString& text, QString& err)
{
    std::vector<USER_EEPROM_INIT_STR> entries;
    return Check_EEPROM_Init_String(text, entries, err);
}

bool isNumeric(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && !text.trimmed().isEmpty();
}

// Whether the file has any check text (the part-number list exists even without items).
bool hasCheckText(const QString& path)
{
    QStringList records;
    // A file that cannot be read counts as one without check text.
    if (s19_Read_S0(path, records) != 0)
        return false;
    const QString mark = QString::fromLatin1(kS0MarkerCheck);
    for (QString r : records) {
        QString text;
        // The record must pass the line check and have something after the marker; the marker
        // alone does not count.
        if (s19_Check_Line(r, text, QStringLiteral("S0"), 0) == 0 && text.startsWith(mark) &&
            !text.mid(mark.size()).isEmpty())
            return true;
    }
    return false;
}

// Says which of the file's lists the article is compared with; None means the file names nothing
// to compare.
enum class CheckList { None, Drawing, PartNumber };

// Result 0 is a match, 20 a revision the file lacks (named in missingRevision) and 21 a number it
// lacks. Other results are errors that only message explains.
struct S0Check {
    int result = 0;
    QString message;
    QString missingRevision;
};

// Works on the gS0 globals, so s19_Parse_S0_Info must have run for the same file first; otherwise
// the article would be compared with the lists of another file.
S0Check checkS0(CheckList which, const VERKAUFSARTIKEL_STR& rec)
{
    S0Check c;
    const QStringList& list = which == CheckList::Drawing ? gS0Znr : gS0Tnr;
    const QString value = which == CheckList::Drawing ? rec.Zeichnungsnummer : rec.Teilenummer;
    const QString label = which == CheckList::Drawing ? QStringLiteral("Zeichnungsnummer") : QStringLiteral("Teilenummer");
    // Can happen when chooseList picked PartNumber because of check text alone. Result 21 then
    // leads to the offer to enter the part number in the file.
    if (list.isEmpty()) {
        // a list without items names no value
        c.result = 21;
        c.message = LNG_Get_Text(2749) + label + QStringLiteral(":\r\n");
        return c;
    }
    QString info;
    c.result = HW_Revision_Check_S0(list, value, label, gS0HwRev, rec.HW_Version, c.message, info, c.missingRevision);
    return c;
}

// Drawing numbers take precedence over part numbers. The file is read again only when neither
// count decides, because hasCheckText comes last in the condition.
CheckList chooseList(const QString& path)
{
    if (gS0ZnrCount > 0)
        return CheckList::Drawing;
    if (gS0TnrCount > 0 || hasCheckText(path))
        return CheckList::PartNumber;
    return CheckList::None;
}

int askYesNo(const QString& text, const QString& title)
{
    // No is preselected, so pressing Enter without reading leaves the file unchanged.
    return kiv::prompt::msgBox(text, kiv::prompt::YesNo | kiv::prompt::DefaultButton2, title);
}

ArticleCheckPort checkDefaults()
{
    ArticleCheckPort p;
    p.checkEepromInitString = checkEepromText;
    return p;
}
using Slot = kiv::state::PortSlot<ArticleCheckPort, checkDefaults>;

} // namespace

ArticleCheckPort& articleCheckPort() { return Slot::get(); }
void setArticleCheckPort(ArticleCheckPort port) { Slot::set(std::move(port)); }
void resetArticleCheckPort() { Slot::reset(); }

QString s19FileDateText(const QDateTime& modified)
{
    // Converted to local time first, so a UTC time stamp also yields the time on the operator's
    // clock; fractions of a second are dropped.
    return modified.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

bool drawingNumberValid(const QString& text)
{
    // Accepts "1.ABC.123.04" but not "1.AB.123.04", as each group has a fixed length. The anchors
    // refuse extra text around the number, so the caller trims it first. Being static, the pattern
    // is built once.
    static const QRegularExpression rx(QStringLiteral("^1\\.\\w{3}\\.\\w{3}\\.\\w{2}$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return rx.match(text).hasMatch();
}

// An empty msg means no error so far, and each guarded step relies on that. The flash switch, code
// count and label plate are handled whatever msg holds, and a missing code count appends its line
// to an earlier error. On a status other than 0 the record may be only partly filled.
ArticleCheckResult VerkaufsdatenToStruct(const ArticleEditValues& v, int32_t userBaudRegister)
{
    ArticleCheckResult out;
    VERKAUFSARTIKEL_STR& rec = out.record;
    QString& msg = out.message;
    // Stays 0 for ordinary errors, which become 6 at the end; only the S19 questions set it
    // earlier.
    int16_t status = 0;

    // A: mode
    if (gFA_Mode != 0)
        msg = QStringLiteral("Wechseln Sie zuerst zum VA/AE - Modus, um diese Einträge zu speichern");

    // B: identity
    if (msg.isEmpty()) {
        // The checks in this block do not stop at the first error, and a later one replaces the
        // message: with both the name and the drawing number missing, the operator reads about the
        // drawing number.
        rec.VA_Artikelnummer = v.verkaufNr.trimmed();
        if (rec.VA_Artikelnummer.isEmpty())
            msg = QStringLiteral("Die Verkaufsartikel-Nr wurde nicht angegeben!");
        rec.Artikelbezeichnung = v.bez.trimmed();
        if (rec.Artikelbezeichnung.isEmpty())
            msg = QStringLiteral("Die Artikelbezeichnung wurde nicht angegeben!");
        rec.Zeichnungsnummer = v.zeichnung.trimmed();
        if (!drawingNumberValid(rec.Zeichnungsnummer))
            msg = QStringLiteral("Die Zeichnungsnummer ist leider ungültig, sie muss im Format 1.xxx.xxx.xx "
                                 "eingegeben werden. Tippfehler?");
        rec.Teilenummer = v.fertigungsNr.trimmed();
        if (rec.Teilenummer.isEmpty()) {
            msg = QStringLiteral("Es wurde keine Fertigungsartikel-Nr eingegeben");
        } else if (rec.VA_Artikelnummer == rec.Teilenummer) {
            msg = QStringLiteral("Ist die Nummer ") + rec.VA_Artikelnummer +
                  QStringLiteral(" wirklich ein Verkaufsartikel? Fertigungsteil und Verkaufsartikel dürfen nicht "
                                 "gleich sein!");
        } else {
            bool listOk = true;
            // Loaded on first need and kept in gFA, so later checks use the same list without
            // another read. An empty list is requested again each time.
            if (gFA.Liste.empty()) {
                WERKSDATEN_STR list;
                QString err;
                if (orderStore().readFaList(list, err) != 0)
                    listOk = false;
                else
                    gFA.Liste = list.Liste;
            }
            if (!listOk) {
                msg = QStringLiteral("Fehler beim Laden der Fertigungsartikel-Liste");
            } else {
                bool found = false;
                // The comparison is exact, including upper and lower case.
                for (const auto& e : gFA.Liste)
                    if (e.Teilenummer == rec.Teilenummer) {
                        found = true;
                        break;
                    }
                if (!found)
                    msg = QStringLiteral("Die Fertigungsartikel-Nr ") + rec.Teilenummer +
                          QStringLiteral(" wurde nicht gefunden. Geben Sie einen vorhandenen Fertigungsartikel ein "
                                         "oder legen Sie einen neuen an!");
            }
        }
    }

    // C: end customer and hardware version
    if (msg.isEmpty()) {
        rec.Endkundenartikelnummer = v.kundenNr.trimmed();
        QString err;
        // Parsed before the test for empty text, but that test is evaluated first, so a blank
        // field gets its own message whatever the parser returned. The record takes the text as
        // typed, while the parsed entries go to out.hwVersions.
        const int parsed = HW_Revision_List_Parse(v.hwVersion, out.hwVersions, err);
        if (v.hwVersion.trimmed().isEmpty())
            msg = QStringLiteral("Sie haben keine HW-Version eingegeben!");
        else if (parsed != 0)
            msg = QStringLiteral("Fehler bei HW-Version: ") + err;
        else
            rec.HW_Version = v.hwVersion;
    }

    // D: bootloader versions
    if (msg.isEmpty()) {
        std::vector<BL_VERSION_STR> versions;
        QString err;
        // Here the parser's error comes first; the message for a blank field appears only when the
        // parser accepts blank text.
        if (Check_BL_Versions(v.blVersion, versions, err) != 0) {
            msg = QStringLiteral("Fehler bei BL-Version: ") + err;
        } else if (v.blVersion.trimmed().isEmpty()) {
            msg = QStringLiteral("Sie haben keine BL-Version angegeben!");
        } else {
            // The record keeps the text as typed, and the caller also gets the single entries:
            // "1.0, 1.1" becomes "1.0" and "1.1" without the space.
            rec.BL_Version = v.blVersion;
            for (const QString& e : v.blVersion.split(u','))
                out.blVersions << e.trimmed();
        }
    }

    // E: flash switch
    rec.Programm_Disable = v.flashActive ? 0 : 1;

    // F: S19 file
    bool fileStepsDone = false;  // F8 or F9 ran, or were skipped after a failure
    // Programm_Disable is the flash switch inverted, so a file is required only while flashing is
    // on.
    if (msg.isEmpty() && rec.Programm_Disable == 0) {
        // Set before the file is checked, so a failure below leaves the path and name in the
        // record instead of having F9 clear them.
        fileStepsDone = true;
        const QString path = v.pfad.trimmed();
        // cut at the last separator; stored paths use "\\", this file system "/"
        const int cut = int(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')));
        // "D:\data\app.s19" gives the folder "D:\data" and the name "app.s19"; a bare "app.s19"
        // gives an empty folder. The separator itself is stored in neither field.
        rec.Programmcode_Pfad = cut >= 0 ? path.left(cut) : QString();
        rec.Programmcode_Name = cut >= 0 ? path.mid(cut + 1) : path;
        // Used only to reach the file; the record and the messages keep the path as entered.
        const QString file = kiv::helpers::resolveStoredPath(path);
        if (path.isEmpty() || !QFileInfo(file).isFile()) {
            msg = LNG_Get_Text(1637) + path;
        } else {
            QString err, info;
            bool passed = false;
            QStringList s0Records;
            // A failed read gives false as well and skips the S0 checks; F8 then opens the file
            // itself and reports one it cannot open.
            const bool anyS0 = s19_Read_S0(file, s0Records) == 0 && !s0Records.isEmpty();
            if (!anyS0) {
                passed = true;  // no S0 record: nothing to check
            } else if (s19_Parse_S0_Info(file, err, info) != 0) {
                msg = err;
            } else {
                const CheckList which = chooseList(file);
                if (which == CheckList::None) {
                    passed = true;
                } else {
                    S0Check c = checkS0(which, rec);
                    if (c.result == 0) {
                        passed = true;
                    } else if (which == CheckList::Drawing) {
                        // A drawing number that does not match is a plain error; adding a value to
                        // the file is offered only for part number lists.
                        msg = LNG_Get_Text(1648) + c.message;
                    } else if (c.result == 20 || c.result == 21) {
                        const bool revision = c.result == 20;
                        // Status and message are set to "cancelled" before the questions, so a No
                        // to either one needs no further handling. The text in msg also keeps the
                        // later guarded steps from running.
                        status = int16_t(c.result);
                        msg = QStringLiteral("Benutzerabbruch");
                        const QString what = revision ? c.missingRevision : rec.Teilenummer;
                        const QString kind = revision ? QStringLiteral("Revision") : QStringLiteral("Teilenummer");
                        const QString q1 = c.message + kCrLf + QStringLiteral("Soll die fehlende ") + kind +
                                           QStringLiteral(" '") + what +
                                           QStringLiteral("' in die s19-Datei eingetragen werden?");
                        const QString q2 = QStringLiteral("Sind Sie ganz sicher, dass die s19-Datei auch kompatibel zur ") +
                                           kind + QStringLiteral(" '") + what +
                                           QStringLiteral("' ist? Wenn nicht, könnte es sein, dass die Software nicht "
                                                          "wie vorgesehen funktioniert!");
                        // The second question appears only after a Yes to the first.
                        if (askYesNo(q1, QStringLiteral("s19_Check_Alle_Teilenummern")) == kiv::prompt::Yes &&
                            askYesNo(q2, kTitle) == kiv::prompt::Yes) {
                            QString addErr;
                            // Exactly one of the two values is filled, the revision or the part
                            // number. The file on disk changes here, before the remaining steps
                            // run, and a later error does not take the entry out again.
                            if (s19_Add_S0_Check(file, revision ? what : QString(), revision ? QString() : what,
                                                 addErr) != 0) {
                                msg = addErr;
                                status = 6;
                            } else {
                                QString err2, info2;
                                QString failure;
                                // The gS0 globals still describe the file before the addition, so
                                // it is parsed again. The list is chosen anew too, since the added
                                // entry may alter which one applies; only a clean match counts as
                                // success.
                                if (s19_Parse_S0_Info(file, err2, info2) != 0) {
                                    failure = err2;
                                } else {
                                    const S0Check again = checkS0(chooseList(file), rec);
                                    if (again.result != 0)
                                        failure = again.message;
                                    // F8 shows this text, so it has to come from the file as it is
                                    // now.
                                    info = info2;
                                }
                                if (!failure.isEmpty()) {
                                    msg = (revision ? QStringLiteral("Fehler beim Hinzufügen der neuen Revision: ")
                                                    : QStringLiteral("Fehler beim Hinzufügen der neuen Teilenummer: ")) +
                                          failure;
                                    status = 6;
                                } else {
                                    // Takes back the "cancelled" outcome set before the questions,
                                    // so that the later steps run.
                                    msg.clear();
                                    status = 0;
                                    passed = true;
                                }
                            }
                        }
                    } else {
                        msg = LNG_Get_Text(1649) + c.message;
                    }
                }
            }
            if (passed) {
                // F8
                if (!info.isEmpty())
                    kiv::prompt::msgBox(info, kiv::prompt::Information, kTitle);
                // Read after a possible addition, so that the date and the stored copy belong to
                // the file with the new entry.
                QFile f(file);
                const QFileInfo fi(file);
                if (!fi.lastModified().isValid() || !f.open(QIODevice::ReadOnly)) {
                    msg = QStringLiteral("Die s19-Datei kann nicht gelesen werden: ") + path;
                } else {
                    rec.Programmcode_DateTime = s19FileDateText(fi.lastModified());
                    // Latin-1 maps each byte to one character, so the content can be turned back
                    // into the same bytes. The file is opened without text mode, which keeps its
                    // line ends.
                    rec.Programmcode_Backup = QString::fromLatin1(f.readAll());
                    // readAll cannot report a failure itself; a read that broke off shows only in
                    // the file's error state.
                    if (f.error() != QFileDevice::NoError)
                        msg = QStringLiteral("Die s19-Datei kann nicht gelesen werden: ") + path;
                }
            }
        }
    }
    // Runs when flashing is off or an earlier step failed, so an article without flashing stores
    // no file and gets the fixed "no date" text.
    if (!fileStepsDone) {
        // F9
        rec.Programmcode_Pfad.clear();
        rec.Programmcode_Name.clear();
        rec.Programmcode_Backup.clear();
        rec.Programmcode_DateTime = QString::fromLatin1(kNoFileDate);
    }

    // G: program baud rate and bootloader identifier
    if (msg.isEmpty()) {
        rec.Programm_Baudrate = int16_t(v.baudNumber);
        // 99 stands for a register value entered by the user; the other numbers are stored as they
        // are.
        if (rec.Programm_Baudrate == 99) {
            // the register is a 16-bit word, kept sign-extended
            const uint32_t reg = uint32_t(userBaudRegister) & 0xFFFFu;
            // -32767 becomes "8001h" and 28 becomes "1Ch". A value whose low 16 bits are all zero
            // is refused.
            const QString hex = QString::number(reg, 16).toUpper() + QStringLiteral("h");
            if (reg > 0)
                rec.Programm_User_Baudrate = hex;
            else
                msg = QStringLiteral("Benutzer-spezifische Baudrate ") + hex +
                      QStringLiteral(" ist ungültig. Geben Sie eine gültige Registereinstellung ein.");
        }
        BlIdControls c;
        c.digits = v.canId;
        // Fills up to eight digits with empty strings, so a shorter list from the form still has
        // an element for each position.
        while (c.digits.size() < 8)
            c.digits << QString();
        // canExt 0 sets the first flag and 1 the second; another value sets neither.
        c.format = {v.canExt == 0, v.canExt == 1};
        QString id;
        int32_t ext = 0, nibble = 0;
        if (BL_ID_From_Controls(c, id, ext, nibble) != 0) {
            msg = QStringLiteral("Fehler bei der Bootloader-ID aufgetreten!");
        } else {
            rec.Bootloader_ID = id;
            rec.Bootloader_ID_ext = ext;
            rec.Bootloader_ID_NIBBLE = nibble;
        }
    }

    // H: module settings
    if (msg.isEmpty()) {
        rec.Programm_Baudrate_BL = v.baudBL ? 1 : 0;
        rec.CANopen_Active = v.canOpen ? 1 : 0;
        rec.Programm_SW_Version = v.swVersion.trimmed();
        rec.Modulname = v.modulname.trimmed();
        if (rec.Modulname.isEmpty())
            msg = QStringLiteral("Es wurde kein Modulname angegeben!");
        rec.Modulname_Readonly = v.modulnameOption == 1 ? 1 : 0;
        rec.Bootloader_CAN_Bus = int16_t(v.blCanBus);
        // Keeps the first error: once msg is filled, the remaining pin fields are not evaluated.
        // The limits are inclusive and 0 is accepted. Fractions are rounded with ties to even, so
        // "2.5" is stored as 2.
        auto pinPart = [&msg](const QString& text, int maximum, const QString& what, int16_t& target) {
            if (!msg.isEmpty())
                return;
            double value = 0;
            if (!isNumeric(text, value))
                msg = what + QStringLiteral("nummer ist keine Zahl");
            else if (value > maximum)
                msg = QStringLiteral("Maximale ") + what + QStringLiteral("nummer für HW-Bootloader ist ") +
                      QString::number(maximum);
            else if (value < 0)
                msg = what + QStringLiteral("nummer für HW-Bootloader muss >= 0 sein");
            else
                target = int16_t(std::nearbyint(value));
        };
        pinPart(v.hwPort, 19, QStringLiteral("Port"), rec.Port_nr);
        pinPart(v.hwBit, 8, QStringLiteral("Bit"), rec.Bit_nr);
        rec.RM_HWBLChange = v.rmChange ? 1 : 0;
        double pin = 0;
        // Stores the number in plain form, so "07" and "7.0" both become "7". A blank field is
        // accepted as "0" only while the pin change is off.
        if (isNumeric(v.rmPin, pin))
            rec.RM_HWBLPin = QString::number(pin, 'g', 15);
        else if (v.rmPin.trimmed().isEmpty() && rec.RM_HWBLChange == 0)
            rec.RM_HWBLPin = QStringLiteral("0");
        else
            msg = QStringLiteral("Der HW-BL-Pin muss eine Zahl sein.");
        rec.RM_HWBLGND = v.rmGnd ? 1 : 0;
        // Port and bit may be 0 on their own, which means no bootloader pin; changing the pin
        // needs both above 0.
        if (rec.RM_HWBLChange != 0 && !(rec.Port_nr > 0 && rec.Bit_nr > 0))
            msg = QStringLiteral("Der HW-BL-Pin kann nur geändert werden, wenn er auch gesetzt wird.");
        // Only a wanted pin change is checked against the adapter, which comes from the production
        // article loaded in gFA, not from the form.
        if (msg.isEmpty() && rec.RM_HWBLChange != 0) {
            const QString adapter = gFA.RelMatrix_Adapter;
            // Starts at -1, so a lookup that returns 0 without setting an index still ends in the
            // error branch.
            int16_t index = -1;
            const int16_t st = productionPort().shared.adapterIndex(adapter, index);
            const int16_t pinNr = int16_t(rec.RM_HWBLPin.toInt());
            if (st == 0 && index >= 0) {
                if (productionPort().shared.checkPin(pinNr, index) != 0)
                    msg = QStringLiteral("Fer angegebene HW-BL-Pin ") + rec.RM_HWBLPin + QStringLiteral(" ist im Adapter ") +
                          adapter +
                          QStringLiteral(" nicht verfügbar. Die Übersicht der Pins kann im Werksdatenfenster über den "
                                         "Button 'Info RM Adapter' aufgerufen werden.");
            } else {
                msg = QStringLiteral("Fehler beim Prüfen, ob der Relaismatrixadapter ") + adapter +
                      QStringLiteral(", Adapter-Index=") + QString::number(index) +
                      QStringLiteral(" für angegebene HW-BL-Pin ") + rec.RM_HWBLPin + QStringLiteral(" verfügbar ist.");
            }
        }
        QString err;
        // The check goes through the port and can be replaced. It only decides on acceptance; the
        // record takes the text as typed.
        if (articleCheckPort().checkEepromInitString(v.eraseUserEeprom, err) == 0)
            rec.User_EEPROM_Erase = v.eraseUserEeprom;
        else
            msg = QStringLiteral("Fehler bei ") + v.eraseUserEepromCaption + QStringLiteral(":") + kCrLf + err;
    }

    // I: assembly pictures
    if (msg.isEmpty()) {
        rec.Bildname.clear();
        // Pictures are optional: a blank list passes and leaves Bildname empty.
        const QString list = v.pictures.trimmed();
        if (!list.isEmpty()) {
            // The article number is left empty so that only the listed entries are searched. The
            // search appends its errors directly to msg, which makes this step fail without
            // further code.
            const PictureSearch s = Show_Article_Picture(list, QString(), msg);
            if (s.result == 0)
                rec.Bildname = list;
        }
    }

    // J: code count
    if (v.kivCodesPosition >= 0)
        rec.KIV_Codes = int16_t(v.kivCodesPosition - 1);
    else
        msg += QStringLiteral("Es muss eine KIV-Code Stückzahl aus der Liste ausgewählt werden!") + kCrLf;

    // K: label plate
    rec.Klischee_Active = v.klischee ? 1 : 0;
    // Stored even while the label plate is switched off, so the text is not lost.
    rec.Klischee_Txt = v.klischeeTxt;

    // L: result
    if (status == 20 || status == 21) {
        // No box here, because the operator has just answered the question that led to this
        // status.
        out.status = status;
        return out;
    }
    if (!msg.isEmpty()) {
        // The one place where a collected error is shown, so a step that fails has only to fill
        // msg.
        kiv::prompt::msgBox(msg, kiv::prompt::Critical, kTitle);
        out.status = 6;
        return out;
    }
    out.status = 0;
    return out;
}

} // namespace kiv::production
