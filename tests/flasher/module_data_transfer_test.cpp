// The identification block written into, read from and compared against a simulated
// module's EEPROM on the virtual bus.
#include "flasher/download/flasher_window.h"
#include "flasher/module_data/module_data.h"
#include "tests/flasher/protocol_test_support.h"
#include "tests/common/shell_recorders.h"

using namespace kiv::sim;
using kivtest::modsimModule;

namespace {

// Pads on the right with blanks up to the field width. leftJustified cuts nothing unless asked, so
// a string longer than width comes back whole and would lengthen the expected block when put in
// with replace().
QByteArray text(const char* s, int width)
{
    return QByteArray(s).leftJustified(width, ' ');
}

// A record as the factory data window would write it.
WERKSDATEN_STR sampleRecord()
{
    WERKSDATEN_STR r;
    r.Geraetetypnummer = 3;
    // 66051 is 010203h: three different bytes, so a swapped byte order would show in the stored
    // block.
    r.Seriennummer = 66051;
    r.Teilenummer = "TN-4711";
    r.Zeichnungsnummer = "ZN-0815";
    r.Bezeichnung = "Ventilmodul 8x";
    r.Fertigungsauftrag = "FA123456";
    r.Pruefdatum = "15.12.26";
    r.HW_Version = "B1";
    r.HW_BL_active = 1;
    r.Port_nr = 2;
    r.Bit_nr = 5;
    r.Baudrate = 5;
    r.Bootloader_ID = 0x1FFFFFF0;
    r.Bootloader_ID_ext = 1;
    r.Bootloader_ID_NIBBLE = 0;
    r.Bootloader_CAN_Bus = 2;
    r.COP_Timeout = 6;
    r.ResetCounter = 9;
    r.ResetReason = {1, 2, 3, 4, 5};
    r.Modulname = "Pumpe links";
    return r;
}

class ModuleData : public ProtocolBusTest {
protected:
    // The bar is off and has no port until a test calls progressTo(). The image in before is taken
    // once the bus runs and ahead of any transfer, because the tests measure changes against it.
    void SetUp() override
    {
        ProtocolBusTest::SetUp();
        kiv::download::resetFactoryDataProgressPort();
        gModuldatenDBLoaded = 0;
        start({modsimModule(0x123456)});
        before = eeprom();
    }
    // The port is reset because its callback refers to local variables of the test body, which are
    // gone by now.
    void TearDown() override
    {
        kiv::download::resetFactoryDataProgressPort();
        gModuldatenDBLoaded = 0;
        ProtocolBusTest::TearDown();
    }
    // The factory data window open, its progress bar moved through the window's port.
    static void progressTo(std::function<void(int)> bar)
    {
        gModuldatenDBLoaded = 1;
        kiv::download::FactoryDataProgressPort p;
        p.setProgress = std::move(bar);
        kiv::download::setFactoryDataProgressPort(std::move(p));
    }
    QByteArray eeprom()
    {
        QByteArray e;
        bus->withModule(0, [&](SimModule& m) { e = m.eeprom(); });
        return e;
    }
    void poke(int at, const QByteArray& bytes)
    {
        bus->withModule(0, [&](SimModule& m) { m.eeprom().replace(at, bytes.size(), bytes); });
    }
    void fault(const Fault& f)
    {
        bus->withModule(0, [&](SimModule& m) { m.addFault(f); });
    }
    // The module now answers to the identity in its EEPROM.
    void readdress(uint8_t type, uint32_t serial)
    {
        // A full write changes type and serial number, and the next transfer addresses the module
        // by them; without this step the read would go to the old identity 123456h.
        ModuleConfig c = modsimModule(serial);
        c.deviceType = type;
        setAddress(c);
    }
    QByteArray before;
    QString err;
};

} // namespace

TEST_F(ModuleData, FullWriteStoresTheBlockByteExactlyAndReadsItBack)
{
    WERKSDATEN_STR rec = sampleRecord();
    std::vector<int16_t> steps;
    progressTo([&](int v) { steps.push_back(int16_t(v)); });
    ASSERT_EQ(Modul_Daten_Write(rec, 2, 1, err), 0) << err.toStdString();
    EXPECT_EQ(steps, (std::vector<int16_t>{0, 20, 40, 60, 80, 100}));

    // Starting from the earlier image makes the comparison cover the whole EEPROM: bytes not
    // listed below, such as 71 and 72, must come out unchanged.
    QByteArray want = before;
    want.replace(4, 4, QByteArray("\x03\x01\x02\x03", 4));
    want.replace(8, 12, text("TN-4711", 12));
    want.replace(20, 12, text("ZN-0815", 12));
    want.replace(32, 20, text("Ventilmodul 8x", 20));
    want.replace(52, 8, "FA123456");
    want.replace(60, 8, "15.12.26");
    want.replace(68, 2, "B1");
    want[70] = 9;
    want.replace(73, 5, QByteArray("\x01\x02\x03\x04\x05", 5));
    // Port 2 and bit 5 share one byte, 25h, stored behind its complement: FFh - 25h = DAh. The
    // baud rate (FAh, 05h) and the watchdog time-out (F9h, 06h) follow the same pattern.
    want.replace(87, 2, QByteArray("\xDA\x25", 2));
    want.replace(91, 2, QByteArray("\xFA\x05", 2));
    // The first byte joins the nibble (high half, 0) and the extended flag (low half, 1); the
    // identifier follows with its highest byte first.
    want.replace(95, 6, QByteArray("\x01\x1F\xFF\xFF\xF0\xF1", 6));
    want.replace(127, 30, text("Pumpe links", 30));
    want[157] = 2;
    want.replace(158, 2, QByteArray("\xF9\x06", 2));
    EXPECT_EQ(eeprom().toHex(' '), want.toHex(' '));

    readdress(3, 66051);
    steps.clear();
    WERKSDATEN_STR back;
    back.Operator = "kept";
    ASSERT_EQ(Modul_Daten_Read(back, 1, 1, err), 0) << err.toStdString();
    EXPECT_EQ(steps, (std::vector<int16_t>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(back.Operator, "kept");
    // Fields the module keeps itself come from its EEPROM as it was.
    EXPECT_EQ(back.BL_Version, 70);
    EXPECT_EQ(back.SW_Version, "SIM 1.0");
    EXPECT_EQ(back.Prog_State, 0) << "the stop status of a module with its program: OK";
    EXPECT_EQ(back.uC_Type, uint8_t(before[78]));
    EXPECT_EQ(back.HW_CAN_Active, 1);

    // Values supplied by the module are taken over from back, so the whole-record comparison tests
    // just the fields that were written.
    WERKSDATEN_STR expect = rec;
    expect.Operator = "kept";
    expect.BL_Version = back.BL_Version;
    expect.SW_Version = back.SW_Version;
    expect.Library_Version = back.Library_Version;
    expect.Prog_State = back.Prog_State;
    expect.uC_Type = back.uC_Type;
    expect.HW_CAN_Active = back.HW_CAN_Active;
    EXPECT_TRUE(back == expect);

    // With no difference the compare returns 0 and leaves the name list as it was, rather than
    // clearing it.
    QString names = "untouched";
    EXPECT_EQ(Modul_Daten_Compare(back, rec, names), 0);
    EXPECT_EQ(names, "untouched");
}

TEST_F(ModuleData, BadInputIsStoredAsTheBlockDefines)
{
    WERKSDATEN_STR rec = sampleRecord();
    rec.Fertigungsauftrag = "FA12345678";    // ten characters: the last eight go in
    rec.Pruefdatum = "151226";               // six characters: padded to eight
    rec.Seriennummer = 8388608;              // only bit 23 set
    rec.HW_BL_active = 0;                    // pin off, port and bit still set
    rec.Bezeichnung = "Eine viel zu lange Bezeichnung";
    ASSERT_EQ(Modul_Daten_Write(rec, 1, 1, err), 0) << err.toStdString();
    // The padding is done in the caller's record too, not just in the bytes sent.
    EXPECT_EQ(rec.Pruefdatum, "151226  ");

    const QByteArray e = eeprom();
    // The explicit length is needed: built from the plain literal, the array would end at the
    // first zero byte.
    EXPECT_EQ(e.mid(4, 4), QByteArray("\x03\x80\x00\x00", 4));
    EXPECT_EQ(e.mid(32, 20), QByteArray("Eine viel zu lange B"));
    EXPECT_EQ(e.mid(52, 8), QByteArray("12345678"));
    EXPECT_EQ(e.mid(60, 8), QByteArray("151226  "));
    // With the pin off, port 2 and bit 5 are dropped: the byte is 00h and its complement FFh.
    EXPECT_EQ(e.mid(87, 2), QByteArray("\xFF\x00", 2));
    // Mode 1 leaves the watchdog time-out and the reset counters alone.
    EXPECT_EQ(e.mid(70, 1), before.mid(70, 1));
    EXPECT_EQ(e.mid(73, 5), before.mid(73, 5));
    EXPECT_EQ(e.mid(158, 2), before.mid(158, 2));

    readdress(3, 8388608);
    WERKSDATEN_STR back;
    ASSERT_EQ(Modul_Daten_Read(back, 1, 1, err), 0) << err.toStdString();
    EXPECT_EQ(back.Geraetetypnummer, 3);
    // 800000h has the top bit of its three bytes set; a sign-extending read would give -8388608.
    EXPECT_EQ(back.Seriennummer, 8388608);
    EXPECT_EQ(back.Fertigungsauftrag, "12345678");
    EXPECT_EQ(back.Pruefdatum, "151226");
    EXPECT_EQ(back.Port_nr, 0);
    EXPECT_EQ(back.Bit_nr, 0);
    EXPECT_EQ(back.HW_BL_active, 0);
    // A correct write compares equal, the padded test date included.
    QString names;
    // The result 6 means a difference, and the name comes with a blank behind it. Port and bit
    // came back as 0 and the order number without its first two characters, yet just the cut text
    // is reported.
    EXPECT_EQ(Modul_Daten_Compare(back, rec, names), 6);
    EXPECT_EQ(names, "Bezeichnung ");
}

TEST_F(ModuleData, ReadDecodesOddStoredValues)
{
    poke(83, QByteArray("\xFF\xFF", 2));                     // bootloader version FFFFh
    poke(95, QByteArray("\x93", 1));                         // nibble 9, low nibble 3
    poke(87, QByteArray("\xEF\x10", 2));                     // port 1, bit 0
    poke(4, QByteArray("\xFE\xFF\xFF\xFF", 4));
    // The blank is data and also ends the hex escape, which would otherwise take in A and B as
    // digits. Zero, blank and FFh must not reach the decoded text.
    poke(8, QByteArray("\x00 AB\xFF", 5));
    poke(71, QByteArray("\xFF\xFE", 2));
    WERKSDATEN_STR back;
    readdress(0xFE, 0xFFFFFF);
    ASSERT_EQ(Modul_Daten_Read(back, 1, 1, err), 0) << err.toStdString();
    EXPECT_EQ(back.BL_Version, 31767);
    // The stored 9 is not passed on: it reads as nibble 0, while the low half comes back unchanged
    // as 3.
    EXPECT_EQ(back.Bootloader_ID_NIBBLE, 0);
    EXPECT_EQ(back.Bootloader_ID_ext, 3);
    EXPECT_EQ(back.Bootloader_ID, 0x1FFFFFF0);
    EXPECT_EQ(back.Port_nr, 1);
    EXPECT_EQ(back.Bit_nr, 0);
    EXPECT_EQ(back.HW_BL_active, 0);
    EXPECT_EQ(back.Geraetetypnummer, 0xFE);
    EXPECT_EQ(back.Seriennummer, 0xFFFFFF);
    EXPECT_EQ(back.Teilenummer, "AB");
    // High byte first and unsigned: FFh, FEh gives 65534, not -2.
    EXPECT_EQ(back.Library_Version, 0xFFFE);
}

TEST_F(ModuleData, OtherModesMoveOnlyTheBootloaderSettingsAndName)
{
    WERKSDATEN_STR rec = sampleRecord();
    rec.Modulname = "Nur der Name";
    ASSERT_EQ(Modul_Daten_Write(rec, 0, 1, err), 0) << err.toStdString();
    // Mode 0 may touch three places: name, bootloader identifier and baud rate. The identity
    // stays, so the read below needs no readdress().
    QByteArray want = before;
    want.replace(127, 30, text("Nur der Name", 30));
    want.replace(95, 6, QByteArray("\x01\x1F\xFF\xFF\xF0\xF1", 6));
    want.replace(91, 2, QByteArray("\xFA\x05", 2));
    EXPECT_EQ(eeprom().toHex(' '), want.toHex(' '));

    WERKSDATEN_STR back = rec;
    back.Modulname.clear();
    ASSERT_EQ(Modul_Daten_Read(back, 0, 1, err), 0) << err.toStdString();
    EXPECT_EQ(back.Modulname, "Nur der Name");
    EXPECT_EQ(back.Teilenummer, rec.Teilenummer);   // not read
    EXPECT_EQ(back.Seriennummer, rec.Seriennummer);
}

TEST_F(ModuleData, RefusedWriteInTheMiddleStopsTheBlock)
{
    WERKSDATEN_STR rec = sampleRecord();
    // The fault is armed from the progress callback at 40, which places the refusal inside the
    // transfer, after the identity and the order number have been stored.
    progressTo([&](int v) {
        if (v == 40)
            fault({FaultTarget::EepromData, FaultKind::Refuse, 0, 22, -1});
    });
    EXPECT_EQ(Modul_Daten_Write(rec, 2, 1, err), 5);
    EXPECT_EQ(err, "ERR_PROTECT - Protection error is detected.");
    EXPECT_TRUE(kivtest::promptHistory().empty());

    const QByteArray e = eeprom();
    // Written before the refusal.
    EXPECT_EQ(e.mid(4, 4), QByteArray("\x03\x01\x02\x03", 4));
    EXPECT_EQ(e.mid(52, 8), QByteArray("FA123456"));
    // Refused, and nothing after it was sent.
    EXPECT_EQ(e.mid(68, 2), before.mid(68, 2));
    EXPECT_EQ(e.mid(87, 2), before.mid(87, 2));
    EXPECT_EQ(e.mid(127, 33), before.mid(127, 33));
    EXPECT_EQ(e.mid(91, 10), before.mid(91, 10));
    // An aborted write must still close the EEPROM.
    bus->withModule(0, [](SimModule& m) { EXPECT_FALSE(m.eepromOpen()); });
}

TEST_F(ModuleData, FailedReadLeavesTheRecordAlone)
{
    WERKSDATEN_STR rec = sampleRecord();
    const WERKSDATEN_STR kept = rec;
    // The read has passed its first steps when the module falls silent, so this shows that values
    // already fetched are not copied into the caller's record.
    progressTo([&](int v) {
        if (v == 40)
            fault({FaultTarget::EepromRead, FaultKind::NoAnswer, 0, 0, -1});
    });
    EXPECT_EQ(Modul_Daten_Read(rec, 1, 1, err), 1);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_TRUE(rec == kept);
}

TEST_F(ModuleData, NoAnswerToTheAddressingSendsNoEepromFrame)
{
    readdress(3, 0x654321);
    WERKSDATEN_STR rec = sampleRecord();
    EXPECT_EQ(Modul_Daten_Write(rec, 2, 1, err), 1);
    EXPECT_FALSE(err.isEmpty());
    bus->withModule(0, [](SimModule& m) { EXPECT_EQ(m.eepromWrites(), 0); });
    EXPECT_EQ(eeprom(), before);
}

TEST_F(ModuleData, RefusedTextWriteEndsTheTransferAsFailed)
{
    WERKSDATEN_STR rec = sampleRecord();
    // Keeping the module's own serial number lets the read below reach it without readdress(),
    // however far the write got.
    rec.Seriennummer = 0x123456;
    fault({FaultTarget::EepromData, FaultKind::Refuse, 0, 22, 1});
    EXPECT_EQ(Modul_Daten_Write(rec, 1, 1, err), 5);
    EXPECT_EQ(err, "ERR_PROTECT - Protection error is detected.");
    WERKSDATEN_STR back;
    ASSERT_EQ(Modul_Daten_Read(back, 1, 1, err), 0) << err.toStdString();
    QString names;
    EXPECT_EQ(Modul_Daten_Compare(back, rec, names), 6);
    EXPECT_TRUE(names.startsWith("Bezeichnung ")) << names.toStdString();
}
