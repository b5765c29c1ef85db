// The EEPROM values window offscreen against simulated modules on the virtual bus:
// listings in both modes and every type, sign and byte order match the module's bytes,
// dumps are byte-exact, writes land, a pasted listing written with BOX rewrites the bytes.
#include "windows/service/eeprom/frm_eeprom_values.h"

#include "flasher/protocol/module_commands.h"
#include "shell/texts/lng.h"

#include "windows/service/eeprom/eeprom_rules.h"
#include "windows/service/eeprom/eeprom_values.h"
#include "service/service_windows.h"
#include "shell/prompt/prompt.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "sim/sim_module.h"
#include "tests/service/service_window_rig.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using kiv::prompt::Request;

namespace {

// Answers prompts in place of a user, so that no message box blocks the test, and keeps their
// texts in order for later checks. The handler works through this, so the object has to stay where
// it was built while prompts can come; a copy would collect nothing.
struct Boxes {
    QStringList texts;
    // Read at the moment of each prompt, so a change in the middle of a test holds from the next
    // prompt on. Yes lets the questions before a write pass.
    int answer = kiv::prompt::Yes;
    Boxes()
    {
        kiv::prompt::setScriptedHandler([this](const Request& r) {
            texts << r.text;
            kiv::prompt::Answer a;
            a.button = answer;
            return a;
        });
    }
};

// The tests build the rig first, then Boxes, then call open(), so the simulated bus and the
// scripted answers are in place before the window does anything.
class EepromWindowTest : public ::testing::Test {
protected:
    // Registers the opener, shows the window and fetches it through its global accessor. The
    // result is null when no window came up, so callers assert on it before use. Dumps are
    // directed into the fixture's temporary folder, which is removed together with the fixture.
    frmEEPROMValues* open()
    {
        kiv::windows::setWindowOpener(kiv::windows::Window::frmEEPROMValues, {kiv::eeprom::showEepromValuesWindow, {}});
        frmEEPROMValues_Show();
        frmEEPROMValues* w = kiv::eeprom::eepromValuesWindow();
        if (w)
            kiv::eeprom::eepromValuesService().dumpFolder = dir.path();
        return w;
    }
    // The window outlives the test body, so it is deleted here and the next test cannot meet its
    // old settings. Deleting null is allowed, which covers a test that stopped before open().
    void TearDown() override { delete kiv::eeprom::eepromValuesWindow(); }
    // Sends real key events after clearing, so the box reacts as it does to a user; setText()
    // would not emit textEdited. Without clear() the keys would be added to the old text.
    static void type(QLineEdit* e, const QString& text)
    {
        e->clear();
        QTest::keyClicks(e, text);
    }
    // toPlainText() separates lines with a bare \n, while the listing rules and the expected texts
    // here use \r\n.
    static QString values(frmEEPROMValues* w)
    {
        QString t = w->tbValues->toPlainText();
        t.replace("\n", "\r\n");
        return t;
    }
    QTemporaryDir dir;
};

// What the listing of the module's bytes must read, from the pure rules.
QString expectedListing(const QByteArray& e, int start, int size, int length, bool little, bool isSigned, bool user,
                        int a)
{
    // The parameter start is the offset into the image and a is the address printed in normal
    // mode; user lines carry only the index, so a has no effect there. The caller must keep start
    // + size * length inside e, as nothing checks it.
    QString out;
    for (int i = 0; i < length; ++i) {
        // With start 0x204 and size 2, element 3 is read from 0x204 + 6 = 0x20A.
        const auto* p = reinterpret_cast<const uint8_t*>(e.constData()) + start + size * i;
        const int32_t v = kiv::eeprom::elementValue(p, size, little);
        const QString shown = kiv::eeprom::EEPROM_Format_Value(v, int16_t(size), int16_t(isSigned));
        out += user ? kiv::eeprom::userListingLine(i, shown, v)
                    : kiv::eeprom::normalListingLine(i, a + size * i, shown, v, size);
    }
    return out;
}

TEST_F(EepromWindowTest, ListingsMatchTheModuleBytes)
{
    servicetest::SystemRig rig({kivtest::modsimModule(0x1357)});
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    // The bytes run 0x81, 0xA6, 0xCB, 0xF0, 0x15 and so on. As 37 is odd, all 64 differ, so a
    // wrong offset or byte order shows. From 0x204 they are 15 3A 5F 84 A9 CE, which mixes values
    // below and above 0x80 and makes signed and unsigned listings differ.
    QByteArray pattern;
    for (int i = 0; i < 64; ++i)
        pattern.append(char((i * 37 + 0x81) & 0xFF));
    rig.poke(0x200, pattern);
    Boxes boxes;
    frmEEPROMValues* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Further EEPROM values");
    EXPECT_TRUE(w->tbValues->toPlainText().startsWith("Address range HCS08/12:"));
    EXPECT_FALSE(servicetest::screenshot(w, "eeprom_values_window.png").isEmpty());
    const QByteArray e = rig.eeprom();
    // Twelve combinations of size, sign and byte order. 1 << t turns the button index into 1, 2 or
    // 4 bytes, so the longest read covers 24 bytes, 0x204 to 0x21B, and stays inside the pattern.
    for (int t = 0; t < 3; ++t)
        for (int sign = 0; sign < 2; ++sign)
            for (int order = 0; order < 2; ++order) {
                QTest::mouseClick(w->opType[size_t(t)], Qt::LeftButton);
                // A click toggles the box, so it is clicked only when its state differs from the
                // wanted one.
                if (w->chSigned->isChecked() != (sign == 1))
                    QTest::mouseClick(w->chSigned, Qt::LeftButton);
                QTest::mouseClick(w->opFormat[size_t(order)], Qt::LeftButton);
                type(w->tbAddress, "0x204");
                type(w->tbLength, "6");
                QTest::mouseClick(w->cdRead, Qt::LeftButton);
                EXPECT_EQ(values(w), expectedListing(e, 0x204, 1 << t, 6, order == 1, sign == 1, false, 0x204))
                    << "type " << t << " signed " << sign << " order " << order;
            }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();

    // EEPROM-User: index 2 is the word at 0x204
    QTest::mouseClick(w->opMode[1], Qt::LeftButton);
    EXPECT_EQ(w->tbAddress->text(), "0");
    EXPECT_FALSE(w->opType[0]->isEnabled());
    type(w->tbAddress, "2");
    type(w->tbLength, "4");
    QTest::mouseClick(w->opFormat[0], Qt::LeftButton);
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    // The sign box still holds whatever the loops and the mode change left, so its state is read
    // rather than assumed.
    EXPECT_EQ(values(w), expectedListing(e, 0x204, 2, 4, false, w->chSigned->isChecked(), true, 2));
    // The controls must be usable again once the read is over, and the progress bar gone.
    EXPECT_TRUE(w->tbAddress->isEnabled());
    EXPECT_FALSE(w->pbar1->isVisible());

    // one element with Enter in the address box
    QTest::mouseClick(w->opMode[0], Qt::LeftButton);
    QTest::mouseClick(w->opType[1], Qt::LeftButton);
    // The expected line below is built from an unsigned word, so the sign box has to be off.
    if (w->chSigned->isChecked())
        QTest::mouseClick(w->chSigned, Qt::LeftButton);
    type(w->tbAddress, "0x204");
    QTest::keyClick(w->tbAddress, Qt::Key_Return);
    // Byte order button 0 was the last one clicked, so the high byte comes first: 0x15 and 0x3A
    // give 0x153A = 5434.
    const int32_t word = (uint8_t(e[0x204]) << 8) | uint8_t(e[0x205]);
    EXPECT_EQ(values(w), kiv::eeprom::singleReadLine(0x204, QString::number(word), word, 2));

    // a double click brings the address map back
    QTest::mouseDClick(w->tbValues->viewport(), Qt::LeftButton);
    EXPECT_TRUE(w->tbValues->toPlainText().startsWith("Address range HCS08/12:"));
}

TEST_F(EepromWindowTest, LimitMessageAndHcs12Limit)
{
    kiv::sim::ModuleConfig hcs12 = kivtest::modsimModule(0x2222);
    // The family has to be set before the rig is built, because the rig is given its own copy of
    // the configuration through the list.
    hcs12.family = kiv::sim::Family::HCS12;
    servicetest::SystemRig rig({hcs12});
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    Boxes boxes;
    frmEEPROMValues* w = open();
    ASSERT_NE(w, nullptr);
    // The address box is left alone, so the limit is tested for the address the window opens with.
    // 2560 is the last length accepted and 2561 the first refused.
    type(w->tbLength, "2560");
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
    // Each listed element ends with one line break, so the count equals the number of elements.
    EXPECT_EQ(w->tbValues->toPlainText().count('\n'), 2560);
    type(w->tbLength, "2561");
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    // Has to be an ASSERT, since the next line indexes the list.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("At maximum you could read 3072b. Limit the length to 2560 (=2560b)."));
}

TEST_F(EepromWindowTest, DumpsAreByteExact)
{
    servicetest::SystemRig rig({kivtest::modsimModule(0x3333)});
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    // The bytes fall from 255 to 156, all above 0x7F, so a dump that passed through a text
    // encoding would not match.
    QByteArray pattern;
    for (int i = 0; i < 100; ++i)
        pattern.append(char(255 - i));
    rig.poke(0x300, pattern);
    Boxes boxes;
    frmEEPROMValues* w = open();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->chLogActive, Qt::LeftButton);
    type(w->tbLogFile, "dump");
    QTest::mouseClick(w->opLog[0], Qt::LeftButton);
    type(w->tbAddress, "0x300");
    type(w->tbLength, "100");
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    // Log option 0 writes the raw bytes to dump.txt; option 1, further down, writes the formatted
    // text to a file called just dump. The names differ, so the second read does not replace the
    // first file.
    QFile bin(dir.filePath("dump.txt"));
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
    EXPECT_EQ(bin.readAll(), rig.eeprom().mid(0x300, 100));
    QTest::mouseClick(w->opLog[1], Qt::LeftButton);
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    QFile text(dir.filePath("dump"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    std::vector<uint8_t> bytes(pattern.begin(), pattern.end());
    EXPECT_EQ(text.readAll(), kiv::eeprom::textDump(0x300, bytes));
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(EepromWindowTest, WritesLandInTheModule)
{
    servicetest::SystemRig rig({kivtest::modsimModule(0x4444)});
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    Boxes boxes;
    frmEEPROMValues* w = open();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->opType[1], Qt::LeftButton);
    type(w->tbAddress, "0x210");
    type(w->tbValue, "0x1234");
    QTest::mouseClick(w->cdWrite, Qt::LeftButton);
    // No byte order was chosen yet, and the default puts the high byte first. After the switch to
    // button 1 the same value must land as 34 12.
    EXPECT_EQ(rig.eeprom().mid(0x210, 2), QByteArray("\x12\x34", 2));
    EXPECT_EQ(w->tbValues->toPlainText(), "The value0x1234 has been successfully written to address 0x210.");
    QTest::mouseClick(w->opFormat[1], Qt::LeftButton);
    QTest::mouseClick(w->cdWrite, Qt::LeftButton);
    EXPECT_EQ(rig.eeprom().mid(0x210, 2), QByteArray("\x34\x12", 2));

    // a range with one value
    QTest::mouseClick(w->opType[0], Qt::LeftButton);
    type(w->tbValue, "0xA5");
    type(w->tbLength, "16");
    QTest::mouseClick(w->cdWriteAll, Qt::LeftButton);
    EXPECT_EQ(rig.eeprom().mid(0x210, 16), QByteArray(16, char(0xA5)));
    // The range report counts from 001 and prints the address in decimal: 0x210 = 528.
    EXPECT_TRUE(w->tbValues->toPlainText().startsWith("001: Addr 528: 165 (0xA5)\n"));

    // random values, within 0..100
    type(w->tbValue, "rnd100");
    QTest::mouseClick(w->cdWriteAll, Qt::LeftButton);
    // The range still held 0xA5 = 165 from the write before, so a byte that was skipped would also
    // break the limit of 100.
    for (int i = 0; i < 16; ++i)
        EXPECT_LE(uint8_t(rig.eeprom()[0x210 + i]), 100);
    // Two single writes and two range writes, with one prompt for each.
    EXPECT_EQ(boxes.texts.size(), 4);
}

TEST_F(EepromWindowTest, PastedListingWrittenWithBoxRewritesTheBytes)
{
    servicetest::SystemRig rig({kivtest::modsimModule(0x5555)});
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    // Ten elements of four bytes take up all 40 bytes. The values wrap in the char: the last is 39
    // * 7 + 3 = 276, stored as 20.
    QByteArray pattern;
    for (int i = 0; i < 40; ++i)
        pattern.append(char(i * 7 + 3));
    rig.poke(0x240, pattern);
    Boxes boxes;
    frmEEPROMValues* w = open();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->opType[2], Qt::LeftButton);
    type(w->tbAddress, "0x240");
    type(w->tbLength, "10");
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    const QString listing = w->tbValues->toPlainText();
    ASSERT_EQ(listing.count('\n'), 10);

    // other settings, the listing pasted back with Ctrl+V
    QTest::mouseClick(w->opMode[1], Qt::LeftButton);
    // Zeroed after the listing was taken, so the final comparison can only hold if the pasted text
    // restored the bytes.
    rig.poke(0x240, QByteArray(40, '\0'));
    QApplication::clipboard()->setText(listing);
    w->tbValues->clear();
    w->tbValues->setFocus();
    QTest::keyClick(w->tbValues, Qt::Key_V, Qt::ControlModifier);
    // The paste must recover mode, type, address and length from the text itself, undoing the
    // switch to user mode above. The value box then reads "box", which makes the range write take
    // its values from the listing.
    EXPECT_TRUE(w->opMode[0]->isChecked());
    EXPECT_TRUE(w->opType[2]->isChecked());
    EXPECT_EQ(w->tbAddress->text(), "0x240");
    EXPECT_EQ(w->tbLength->text(), "10");
    EXPECT_EQ(w->tbValue->text(), "box");
    QTest::mouseClick(w->cdWriteAll, Qt::LeftButton);
    EXPECT_EQ(rig.eeprom().mid(0x240, 40), pattern);
    EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join("|").toStdString();
    EXPECT_FALSE(servicetest::screenshot(w, "eeprom_values_box_write.png").isEmpty());
}

TEST_F(EepromWindowTest, SilentModuleAndRefusedRangeWrite)
{
    servicetest::SystemRig rig({kivtest::modsimModule(0x6666)});
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    Boxes boxes;
    frmEEPROMValues* w = open();
    ASSERT_NE(w, nullptr);
    // Only the data of EEPROM writes is refused, with code 3; the listing expected below shows
    // that reads still get through.
    rig.bus().withModule(0, [](kiv::sim::SimModule& m) {
        kiv::sim::Fault f;
        f.target = kiv::sim::FaultTarget::EepromData;
        f.kind = kiv::sim::FaultKind::Refuse;
        f.value = 3;
        m.addFault(f);
    });
    const QByteArray before = rig.eeprom();
    type(w->tbAddress, "0x200");
    type(w->tbValue, "1");
    type(w->tbLength, "20");
    QTest::mouseClick(w->cdWriteAll, Qt::LeftButton);
    // the module's refusal text with the failure, then what the range holds now
    EXPECT_EQ(values(w), "Error while writing: " + Modul_Err_Text(3) + "\r\n" + LNG_Get_Text(3724) + "\r\n" +
                             LNG_Get_Text(3727) + "\r\n" + expectedListing(before, 0x200, 1, 20, false, false, false, 0x200))
        << values(w).toStdString();
    EXPECT_EQ(rig.eeprom(), before);
    EXPECT_TRUE(w->cdWriteAll->isEnabled());

    rig.bus().withModule(0, [](kiv::sim::SimModule& m) {
        m.clearFaults();
        kiv::sim::Fault f;
        f.target = kiv::sim::FaultTarget::Any;
        f.kind = kiv::sim::FaultKind::NoAnswer;
        m.addFault(f);
    });
    // The refused write left its prompt in the list, which would satisfy the check for a message
    // below.
    boxes.texts.clear();
    // A marker: a read that fails must leave the shown text as it was.
    w->tbValues->setPlainText("old");
    QTest::mouseClick(w->cdRead, Qt::LeftButton);
    EXPECT_EQ(w->tbValues->toPlainText(), "old");
    EXPECT_FALSE(boxes.texts.isEmpty()) << "the protocol reports the silent module";
    EXPECT_TRUE(w->cdRead->isEnabled());
}

// A 200-byte range write whose bus is lost after some frames: the window says the module
// may hold part of it and lists what the module holds, or says it is unknown.
TEST_F(EepromWindowTest, ARangeWriteCutOffPartWayIsSaidAndReadBack)
{
    servicetest::SystemRig rig({kivtest::modsimModule(0x6667)});
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    Boxes boxes;
    frmEEPROMValues* w = open();
    ASSERT_NE(w, nullptr);
    rig.poke(0x200, QByteArray(200, '\0'));
    rig.bus().withModule(0, [](kiv::sim::SimModule& m) {
        kiv::sim::Fault f;
        f.target = kiv::sim::FaultTarget::EepromData;
        f.kind = kiv::sim::FaultKind::NoAnswer;
        // The first two data frames pass and the third gets no answer. Its bytes still count as
        // stored, as the check for 18 bytes below shows.
        f.skip = 2;
        m.addFault(f);
    });
    type(w->tbAddress, "0x200");
    type(w->tbValue, "7");
    type(w->tbLength, "200");
    QTest::mouseClick(w->cdWriteAll, Qt::LeftButton);
    // Taken after the click has returned, so it is the state the window itself should have read
    // back: 18 sevens, then zeros.
    const QByteArray after = rig.eeprom();
    const QString shown = values(w);
    EXPECT_TRUE(shown.startsWith("Error while writing: ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(LNG_Get_Text(3724))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(LNG_Get_Text(3727) + "\r\n" + expectedListing(after, 0x200, 1, 200, false, false, false, 0x200)))
        << shown.toStdString();
    EXPECT_EQ(after.mid(0x200, 18), QByteArray(18, '\x07')) << "three frames landed";
    // Three frames of 6 bytes end at 0x200 + 18 = 0x212; the other 182 bytes must be untouched.
    EXPECT_EQ(after.mid(0x212, 200 - 18), QByteArray(200 - 18, '\0'));
    EXPECT_FALSE(shown.contains("001: Addr")) << "no report of a write that did not happen";

    // the bus gone for good: the range is said to be unknown
    rig.bus().withModule(0, [](kiv::sim::SimModule& m) {
        m.clearFaults();
        kiv::sim::Fault f;
        f.target = kiv::sim::FaultTarget::Any;
        f.kind = kiv::sim::FaultKind::NoAnswer;
        f.skip = 4; // addressing, open and two data frames
        m.addFault(f);
    });
    type(w->tbValue, "9");
    QTest::mouseClick(w->cdWriteAll, Qt::LeftButton);
    EXPECT_TRUE(values(w).endsWith(LNG_Get_Text(3724) + "\r\n" + LNG_Get_Text(3728))) << values(w).toStdString();
    EXPECT_TRUE(w->cdWriteAll->isEnabled());
}

} // namespace
