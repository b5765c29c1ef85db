// The field compare of a read-back identification block with the record written.
#include "flasher/module_data/module_data.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

WERKSDATEN_STR filled()
{
    WERKSDATEN_STR r;
    r.Teilenummer = "TN";
    r.Zeichnungsnummer = "ZN";
    r.Bezeichnung = "BZ";
    r.HW_Version = "A";
    r.Fertigungsauftrag = "FA000001";
    r.Pruefdatum = "01.01.26";
    r.Modulname = "Name";
    r.Seriennummer = 1;
    r.Geraetetypnummer = 3;
    r.Bootloader_ID = 0x1FFFFFF0;
    r.Bootloader_ID_ext = 1;
    r.Baudrate = 5;
    r.HW_BL_active = 1;
    r.Port_nr = 2;
    r.Bit_nr = 5;
    return r;
}

struct Case {
    const char* what;
    std::function<void(WERKSDATEN_STR& a, WERKSDATEN_STR& b)> change;
    QString names;   // empty: no difference
};

} // namespace

TEST(ModuleDataCompare, NamesEachDifferingField)
{
    const std::vector<Case> cases = {
        {"same", [](auto&, auto&) {}, ""},
        {"padded text equals trimmed", [](auto& a, auto& b) { b.Pruefdatum = "010126  "; a.Pruefdatum = "010126"; }, ""},
        {"case counts", [](auto& a, auto&) { a.Teilenummer = "tn"; }, "Teilenummer "},
        {"both names empty", [](auto& a, auto& b) { a.Modulname = ""; b.Modulname = ""; }, "Modulname "},
        {"blank read-back", [](auto& a, auto&) { a.HW_Version = "  "; }, "HW_Version "},
        {"order: last eight of b", [](auto& a, auto& b) { b.Fertigungsauftrag = "FA12345678"; a.Fertigungsauftrag = "12345678"; }, ""},
        {"order differs", [](auto& a, auto&) { a.Fertigungsauftrag = "FA000002"; }, "Fertigungsauftrag "},
        {"pin ignored while inactive", [](auto& a, auto& b) { a.HW_BL_active = b.HW_BL_active = 0; a.Port_nr = 0; a.Bit_nr = 0; }, ""},
        {"pin switched off", [](auto& a, auto&) { a.HW_BL_active = 0; }, "Bit_Nr Port_Nr "},
        {"bit differs", [](auto& a, auto&) { a.Bit_nr = 6; }, "Bit_Nr "},
        {"only b's flag checks the pin", [](auto& a, auto& b) { b.HW_BL_active = 0; a.HW_BL_active = 0; a.Port_nr = 9; }, ""},
        {"ext 1 and 2 agree", [](auto& a, auto& b) { a.Bootloader_ID_ext = 1; b.Bootloader_ID_ext = 2; }, ""},
        {"ext off", [](auto& a, auto&) { a.Bootloader_ID_ext = 0; }, "bootloader_id_ext "},
        {"id, nibble, baud", [](auto& a, auto&) { a.Bootloader_ID = 0x7F0; a.Bootloader_ID_NIBBLE = 1; a.Baudrate = 4; },
         "bootloader_id bootloader_id_nibble CAN_Datenrate "},
        {"type and serial", [](auto& a, auto&) { a.Geraetetypnummer = 4; a.Seriennummer = 2; },
         QString::fromUtf8("Gerätetypnummer Seriennummer ")},
        {"texts in order", [](auto& a, auto&) { a.Bezeichnung = "x"; a.Zeichnungsnummer = "x"; a.Pruefdatum = "x"; },
         "Bezeichnung Pruefdatum Zeichnungsnummer "},
        {"counters not compared", [](auto& a, auto&) { a.ResetCounter = 7; a.BL_Version = 9; a.COP_Timeout = 3; a.Bootloader_CAN_Bus = 1; }, ""},
    };
    for (const Case& c : cases) {
        WERKSDATEN_STR a = filled();
        WERKSDATEN_STR b = filled();
        c.change(a, b);
        QString names = "before";
        const int16_t r = Modul_Daten_Compare(a, b, names);
        EXPECT_EQ(r, c.names.isEmpty() ? 0 : 6) << c.what;
        EXPECT_EQ(names, c.names.isEmpty() ? QString("before") : c.names) << c.what;
    }
}
