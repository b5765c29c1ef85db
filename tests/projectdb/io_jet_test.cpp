// I/O definition tables of an Access file, read through the Jet reader (a fake one here):
// yes/no columns as the reader gives them, column defaults in Access quoting, saves refused.
#include "projectdb/dbaccess/jet_reader.h"
#include "tests/projectdb/io_def_fixture.h"
#include "tests/common/recorders.h"

#include <QFile>

using kiv::db::JetColumn;
using kiv::db::JetTable;

namespace kivtest {
namespace {

// Takes an Access I/O definition through the program's opener without a real Access database. The
// test builds the tables in memory, puts them into FakeIoJet and installs that reader; jetFile
// supplies a file that has just the Jet signature. Opening then fills the column defaults, the
// port reader fills the global pin array from the fake rows, and a save is tried last. The reader
// has to be installed before the open, which already needs the tables.
class FakeIoJet : public kiv::db::JetReader {
public:
    std::vector<JetTable> tables;
    bool available(QString&) const override { return true; }
    // Ignores the path and hands out a copy, so a repeated read gets the same tables.
    bool readAll(const QString&, std::vector<JetTable>& out, QString&) const override
    {
        out = tables;
        return true;
    }
};

// Writes 4096 zero bytes with the 15-character signature at offset 4. The replacement has the
// length of what it replaces, so the size stays 4096. The QFile closes on return, before the
// caller opens the path.
QString jetFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray head(4096, '\0');
    head.replace(4, 15, "Standard Jet DB");
    f.write(head);
    return path;
}

// The three helpers differ in the type name they give the column; without a second argument the
// default is a null QVariant.
JetColumn text(const char* name, QVariant def = {}) { return {QString::fromLatin1(name), QStringLiteral("Text (50)"), std::move(def)}; }
JetColumn yesNo(const char* name, QVariant def = {}) { return {QString::fromLatin1(name), QStringLiteral("Boolean"), std::move(def)}; }
JetColumn integer(const char* name, QVariant def = {}) { return {QString::fromLatin1(name), QStringLiteral("Integer"), std::move(def)}; }

using IoJet = IoDefTest;

TEST_F(IoJet, PinsAndColumnDefaultsOfAnAccessFile)
{
    auto fake = std::make_shared<FakeIoJet>();
    JetTable mcu{QStringLiteral("MCU_HW_DEF"),
                 {text("MCU_TYP"), text("DB_Version"), text("Modulhardwarecode"), text("HW_Typ"), text("HW_Version"), text("SW_Version"),
                  text("Modulhardwarecode_Info")},
                 {{QStringLiteral("HCS08"), QStringLiteral("33"), QStringLiteral(" "), QVariant(), QVariant(), QVariant(), QVariant()}}};
    // Row values are matched to the columns by position, so a column added here needs a value at
    // the same place in both rows.
    JetTable port{QStringLiteral("PORT_PIN_DEF"),
                  {text("Bezeichnung", QStringLiteral("\"NEW_IO\"")), text("port"), text("bit"), text("direction"),
                   yesNo("visible", QStringLiteral("Yes")), yesNo("multiplex", 0), integer("inverted", QStringLiteral("x")),
                   text("Bezeichnung_Kunde"), text("Steckerpin"), text("pullup"), text("pull_enable"), text("int_edge"),
                   text("int_enable"), text("value"), text("hi_entprell_cnt"), text("lo_entprell_cnt"), text("comment")},
                  {{QStringLiteral("DO_1"), QStringLiteral("PORT_B"), 3, QStringLiteral("PD_OUT"), 1, 0, 2, QStringLiteral("PUMP"),
                    QStringLiteral("X1 // left"), {}, {}, {}, {}, {}, {}, {}, {}},
                   {QStringLiteral("DO_1B"), QStringLiteral("PORT_B"), 3, QStringLiteral("PD_OUT"), 0, 0, 0, QVariant(), QVariant(), {}, {}, {}, {}, {}, {}, {}, {}}}};
    JetTable analog{QStringLiteral("ANALOG_PIN_DEF"), {text("Bezeichnung"), integer("Toleranz", 3), integer("adc_max", QStringLiteral("12"))}, {}};
    JetTable baud{QStringLiteral("CAN_BAUDRATEN_DEF"), {text("Baudrate")}, {}};
    fake->tables = {mcu, port, analog, baud};
    for (const char* t : {"EEPROM_INDEX_DEF", "USERVAR_INDEX_DEF", "COMMON_PIN_DEF", "VARIANTEN_DEF", "ZNR_TNR_DEF"})
        fake->tables.push_back(JetTable{QString::fromLatin1(t), {text("name")}, {}});
    kiv::db::setJetReader(fake);
    const QString path = jetFile(dir.file(QStringLiteral("IO_DEF_TEST.MDB")));
    ASSERT_EQ(open(path), 0) << lastProcedureErrorText() << boxes().join(u'|').toStdString();
    // A quoted text default loses its quotes; a yes/no default that is a word is false;
    // an integer default that is no number stops the filling (the analog table came first).
    EXPECT_EQ(gPORT_PIN_DEF_Default.name, QStringLiteral("NEW_IO"));
    EXPECT_EQ(gPORT_PIN_DEF_Default.visible, 0);
    EXPECT_EQ(gANALOG_PIN_DEF_Default.Toleranz, 3);
    EXPECT_EQ(gANALOG_PIN_DEF_Default.adc_max, 12);
    // The open returned 0 although filling the defaults failed at "x": the failure is recorded but
    // does not stop the file from opening.
    EXPECT_EQ(kivtest::lastProcedureName(), QStringLiteral("DB_ADO_Read_Default_Values_IO_DEF"));

    gMCU_HW_DEF.DB_Version = QStringLiteral("12"); // the port columns this file has
    ASSERT_EQ(DB_ADO_Read_PORT_PIN_DEF_STR(), 0) << lastProcedureErrorText();
    ASSERT_EQ(gPORT_PIN_DEF_Count, 2);
    // A customer name takes over name, and Bezeichnung moves to base_name.
    EXPECT_EQ(gPORT_PIN_DEF[0].name, QStringLiteral("PUMP"));
    EXPECT_EQ(gPORT_PIN_DEF[0].base_name, QStringLiteral("DO_1"));
    EXPECT_EQ(gPORT_PIN_DEF[0].bit, QStringLiteral("3"));
    // Stored as 1 and read as -1, the form in which the flags are kept.
    EXPECT_EQ(gPORT_PIN_DEF[0].visible, -1);
    // Stored as 2: only the sign survives.
    EXPECT_EQ(gPORT_PIN_DEF[0].inverted, 1);
    // Same port, bit and direction as row 0, hidden and not multiplexed.
    EXPECT_EQ(gPORT_PIN_DEF[1].duplicate, -1);
    // Both rows are PD_OUT, so no row counts as an input.
    EXPECT_EQ(gPORT_INPUT_PIN_Count, 0);
    // The Access file is read only: the save fails and reports it.
    EXPECT_EQ(DB_ADO_Save_PORT_PIN_DEF_STR(), 3);
    EXPECT_TRUE(kivtest::lastProcedureError().contains(LNG_Get_Text(585)));
    DB_ADO_Close_CANDP_IODEF();
}

} // namespace
} // namespace kivtest
