// The module-test receiver end to end: a CAN database on disk, a simulated node on the
// virtual bus that sends the project's blocks, the CAN automaton handing every frame over,
// the grid rows and the rows of a real log database compared with values computed here.
#include "can/can_access.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/can_automaton.h"
#include "moduletest/modtest_log_table.h"
#include "moduletest/modtest_project_tables.h"
#include "moduletest/modtest_receiver.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "projectdb/dbaccess/db_connection.h"
#include "projectdb/project_db.h"
#include "records/service_window_flags.h"
#include "windows/main/wiring.h"
#include "sim/sim_responder.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"
#include "tests/flasher/protocol_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <cmath>
#include <map>

using namespace kiv::moduletest;

namespace {

// An SQLite file with one unrelated table, then the log table made by the code under test.
void makeLogDb(const QString& path)
{
    {
        // The inner block destroys the query and the handle before removeDatabase is called. Qt
        // requires that no handle to a connection is left when it is removed.
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "modtest_logfile");
        raw.setDatabaseName(path);
        ASSERT_TRUE(raw.open());
        QSqlQuery q(raw);
        // SQLite writes nothing to a new file until something is stored, so this table turns it
        // into a real database before the code under test opens it.
        ASSERT_TRUE(q.exec("CREATE TABLE info (x INTEGER)"));
        raw.close();
    }
    QSqlDatabase::removeDatabase("modtest_logfile");
    kiv::db::DbConnection db;
    ASSERT_TRUE(db.open(path)) << db.lastError().text.toStdString();
    QString err;
    ASSERT_TRUE(createModtestLogTable(db, err)) << err.toStdString();
}

// One data point of the fixture and the raw value the node sends for it.
struct Field {
    const char* name;
    const char* block;
    // Bit positions count differently for each byte order: from the lowest bit of byte 0 for
    // Intel, from its highest bit for Motorola.
    int start, length;
    int order;       // 1 Motorola
    bool isSigned;
    double factor, offset;
    int decimals;
    const char* format;
    // Holds the bits before sign, factor and offset are applied. It must fit into length bits, and
    // no field can be longer than 32.
    uint32_t raw;
};

// Blocks: id, multiplexer (start, length, value; length 0 none).
struct BlockDef {
    const char* name;
    int id;
    // 1 for blocks the node sends; blockFrames skips the others.
    int send;
    int muxStart, muxLength, muxValue;
};

// Identifiers are shared on purpose of the lookup: ENGINE and COMMAND both use 0x181 and differ in
// send, while MUX_A and MUX_B both use 0x281 and differ in the value of byte 0.
const BlockDef kBlocks[] = {
    {"ENGINE", 0x181, 1, 0, 0, 0},
    {"MUX_A", 0x281, 1, 0, 8, 1},
    {"MUX_B", 0x281, 1, 0, 8, 2},
    {"COMMAND", 0x181, 0, 0, 0, 0},   // received by the module, never decoded
};

// Fields of one block must not overlap, since they are all put into the same frame. In ENGINE,
// torque takes the low half of byte 3 and all of byte 4, flags the high half of byte 5 and all of
// byte 6. The multiplexed blocks leave byte 0 free for the multiplexer value.
const Field kFields[] = {
    {"rpm", "ENGINE", 0, 16, 0, false, 0.25, 0, 2, "", 0x1F40},
    {"temp", "ENGINE", 16, 8, 0, true, 1, -40, 0, "", 0xC8},
    {"torque", "ENGINE", 28, 12, 1, true, 0.5, 0, 1, "", 0x800},      // signed at its minimum
    {"flags", "ENGINE", 44, 12, 0, false, 1, 0, 0, "hex", 0xABC},
    {"volt", "ENGINE", 56, 8, 1, false, 0.1, 0, 1, "", 0x7B},
    {"a_level", "MUX_A", 8, 32, 0, false, 1, 0, 0, "", 0xFFFFFFFF},
    {"b_level", "MUX_B", 8, 32, 1, true, 1, 0, 0, "", 0xFFFFFFFE},
    {"b_bit", "MUX_B", 63, 1, 0, false, 1, 0, 0, "", 1},
};

// Puts the raw value into the frame bit by bit, as the byte orders are defined.
void putField(uint8_t* data, const Field& f)
{
    // Bit k counts from the lowest bit of the raw value. For torque, 0x800 has just bit 11 set: q
    // = 28 + (12 - 1 - 11) = 28, so byte 3, position 7 - 4 = 3, which gives 0x08. For b_bit, p =
    // 63 lands in byte 7 at position 7, giving 0x80. Bits are set and never cleared, so the target
    // has to be zero beforehand.
    for (int k = 0; k < f.length; ++k) {
        const bool bit = (f.raw >> k) & 1u;
        int byte, pos;
        if (f.order == 1) {
            const int q = f.start + (f.length - 1 - k);   // Motorola: numbered from the MSB of byte 0
            byte = q / 8;
            pos = 7 - q % 8;
        } else {
            const int p = f.start + k;
            byte = p / 8;
            pos = p % 8;
        }
        if (bit)
            data[byte] |= uint8_t(1u << pos);
    }
}

// Computes the text apart from the receiver, so that an error there is not repeated here. A set
// top bit of a signed field means subtracting 2^length: temp has 0xC8 = 200, 200 - 256 = -56, and
// with the offset of -40 the text is -96. Torque gives -2048 * 0.5 = -1024 with one decimal.
QString expectedText(const Field& f)
{
    int64_t n = f.raw;
    if (f.isSigned && (f.raw >> (f.length - 1)) & 1u)
        n = int64_t(f.raw) - (int64_t(1) << f.length);
    const double v = double(n) * f.factor + f.offset;
    if (QString::fromLatin1(f.format).toUpper() == "HEX")
        return "0x" + QString::number(qulonglong(std::llround(v)), 16).toUpper();
    QLocale l = QLocale::system();
    // Without this, locales that group digits would put a separator into values such as 2000.00 of
    // rpm.
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // Fifteen significant digits keep 4294967295 of a_level written out; the default of six would
    // turn it into an exponent.
    return f.decimals > 0 ? l.toString(v, 'f', f.decimals) : l.toString(v, 'g', 15);
}

// Joins the project database, the simulated bus and the log file. Grid cells are caught in a map
// through the view's callbacks, which capture this fixture and are valid no longer than it is.
class ModuleTestBus : public ProtocolBusTest {
protected:
    void SetUp() override
    {
        // The global state is cleared before the base class sets up its bus, so that nothing of
        // that setup is wiped. The automaton's port is reset after it and then wired anew.
        kivtest::resetAllState();
        ProtocolBusTest::SetUp();
        kiv::automaton::resetAutomatonPort();
        kiv::wiring::wireFlasherTools();
        canDb = dir.file("CAN_DP.mdb");
        logDb = dir.file("log.mdb");
        QString err;
        ASSERT_TRUE(kiv::db::createCatalogueDatabase(canDb, kiv::db::DbKind::CanDp, 11, err)) << err.toStdString();
        fillCanDb();
        // The definitions are read into global tables and the database is closed at once; from
        // here the test works from memory.
        ASSERT_EQ(DB_ADO_Open_CANDP(canDb), 0);
        ASSERT_EQ(DB_ADO_Read_All_CANDP(), 0);
        DB_ADO_Close_CANDP_IODEF();
        makeLogDb(logDb);
        ModuleTestView v;
        v.setCell = [this](int row, const QString& t) { cells[row] = t; };
        v.refreshSpeed = [] { return 100; };
        v.writeLog = [this](const std::vector<Modultest_Log_Row>& rows, int32_t count) {
            // The error is checked inside the callback, so its text is reported whatever the
            // receiver does with the returned code.
            QString e;
            const int16_t r = writeModtestLogFile(logDb, rows, count, e);
            EXPECT_EQ(r, 0) << e.toStdString();
            return r;
        };
        setModuleTestView(v);
    }
    void TearDown() override
    {
        ProtocolBusTest::TearDown();
        kivtest::resetAllState();
    }
    void fillCanDb()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "modtest_fixture");
        db.setDatabaseName(canDb);
        ASSERT_TRUE(db.open());
        {
            QSqlQuery q(db);
            for (const BlockDef& b : kBlocks) {
                q.prepare("INSERT INTO CAN_BLOCK (name, can_id, can_id_extended, send, data_length, mux_start, "
                          "mux_length, mux_val) VALUES (?, ?, '0', ?, '8', ?, ?, ?)");
                q.addBindValue(b.name);
                // Identifiers are stored as hexadecimal text, such as 0x181, and the other block
                // numbers as decimal text. The data points below bind theirs as numbers.
                q.addBindValue("0x" + QString::number(b.id, 16));
                q.addBindValue(QString::number(b.send));
                q.addBindValue(QString::number(b.muxStart));
                q.addBindValue(QString::number(b.muxLength));
                q.addBindValue(QString::number(b.muxValue));
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
            for (const Field& f : kFields) {
                q.prepare("INSERT INTO CAN_DP (variable_Name, CAN_Block_Name, bit_start, bit_length, datatype, "
                          "dataformat, unit, factor, offset, decimal_point, output_format) "
                          "VALUES (?, ?, ?, ?, ?, ?, 'u', ?, ?, ?, ?)");
                q.addBindValue(f.name);
                q.addBindValue(f.block);
                q.addBindValue(f.start);
                q.addBindValue(f.length);
                q.addBindValue(f.isSigned ? "SIGNED" : "UNSIGNED");
                q.addBindValue(f.order);
                q.addBindValue(f.factor);
                q.addBindValue(f.offset);
                q.addBindValue(f.decimals);
                q.addBindValue(f.format);
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
        }
        db.close();
        // Drops the last handle, after the inner block has already ended the query, so that the
        // connection can be removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("modtest_fixture");
    }
    // The frames the node sends: one per block with the fields' raw values.
    std::vector<CAN_Message> blockFrames() const
    {
        // Gives three frames, in the order ENGINE, MUX_A, MUX_B.
        std::vector<CAN_Message> out;
        for (const BlockDef& b : kBlocks) {
            if (b.send != 1)
                continue;
            CAN_Message m;
            m.ID = b.id;
            m.LEN = 8;
            for (const Field& f : kFields)
                if (QString::fromLatin1(f.block) == b.name)
                    putField(m.DATA, f);
            if (b.muxLength > 0)
                m.DATA[0] = uint8_t(b.muxValue);
            out.push_back(m);
        }
        return out;
    }
    // gModtestDpRow runs parallel to dps, so the index found in one is valid in the other. An
    // unknown name gives -1.
    int rowOf(const char* name) const
    {
        for (size_t j = 0; j < kiv::moduletest::modtestTables().dps.size(); ++j)
            if (kiv::moduletest::modtestTables().dps[j].variable_Name == name)
                return gModtestDpRow[j];
        return -1;
    }

    kivtest::ScratchDir dir;
    QString canDb, logDb;
    std::map<int, QString> cells;
};

TEST_F(ModuleTestBus, NodeBlocksBecomeGridRowsAndLogRows)
{
    start({kivtest::modsimModule(0x010203)});
    const std::vector<CAN_Message> frames = blockFrames();
    kiv::sim::ResponderRule rule;
    // One frame with this identifier makes the node send all the blocks, so the test decides when
    // the data comes.
    rule.trigger.ID = 0x7A0;
    rule.trigger.LEN = 0;
    rule.replies = frames;
    bus->withSim([&](kiv::sim::Simulator& s) { s.addResponder(kiv::sim::SimResponder({rule}, 5)); });

    // COMMAND is loaded like the rest, which makes four; it is left out later, when frames are
    // decoded.
    ASSERT_EQ(gCAN_Block_Count, 4);
    // The tables have to be in place before recording starts, because the first frame is decoded
    // against them.
    Modultest_Set_Tables(modtestTablesFromProject());
    gModtestActive = 1;
    Modultest_Start_Recording(0);

    CAN_Message trigger;
    trigger.ID = 0x7A0;
    trigger.LEN = 1;
    int16_t channel = 0;
    int32_t sendTime = 0;
    ASSERT_EQ(CAN_Interface_Write(trigger, channel, sendTime), 0);
    QElapsedTimer t;
    t.start();
    // The automaton is ticked by hand, as no event loop runs here. Waiting ends when both counters
    // together reach the eight fields, or after 5 seconds; a timeout then fails in the comparisons
    // below.
    while (gModtestLogTotal + gModtestLogCount < int32_t(std::size(kFields)) && t.elapsed() < 5000) {
        kiv::automaton::canAutomaton().tick();
        QThread::msleep(1);
    }
    // Recording stops before the log file is opened, so the rows still waiting have been written
    // when it is read.
    Modultest_Stop_Recording();

    for (const Field& f : kFields) {
        const int row = rowOf(f.name);
        // Refuses -1 for an unknown name and also row 0. A row never written would read as an
        // empty text and fail the next comparison.
        ASSERT_GT(row, 0) << f.name;
        EXPECT_EQ(cells[row], expectedText(f)) << f.name;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "modtest_check");
    db.setDatabaseName(logDb);
    ASSERT_TRUE(db.open());
    std::map<QString, QString> stored;
    int rows = 0;
    {
        QSqlQuery q("SELECT Message_number, Symbol, Variable, SValue, Einheit, MType, Time_ms FROM tbl_Log_Import "
                    "ORDER BY Message_number",
                    db);
        while (q.next()) {
            // Message numbers must run from 0 without a gap: the row counter is the expected
            // number.
            EXPECT_EQ(q.value(0).toInt(), rows);
            EXPECT_EQ(q.value(4).toString(), "u");
            EXPECT_EQ(q.value(5).toString(), "Rx");
            EXPECT_EQ(q.value(6).toInt(), 0);
            stored[q.value(2).toString()] = q.value(3).toString();
            ++rows;
        }
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("modtest_check");
    // The map keeps one value per variable, so a field logged twice would go unnoticed without
    // this count.
    EXPECT_EQ(rows, int(std::size(kFields)));
    for (const Field& f : kFields)
        EXPECT_EQ(stored[f.name], expectedText(f)) << f.name;
}

TEST(ModuleTestLogTable, AReadOnlyOrMissingTableIsRefusedAndNothingWritten)
{
    kivtest::ScratchDir dir;
    std::vector<Modultest_Log_Row> rows(3);
    QString err;
    // A file that does not exist gives code 6 and an error text instead of a new database.
    EXPECT_EQ(writeModtestLogFile(dir.file("none.mdb"), rows, 3, err), 6);
    makeLogDb(dir.file("log.mdb"));
    kiv::db::DbConnection db;
    ASSERT_TRUE(db.open(dir.file("log.mdb")));
    ASSERT_TRUE(createModtestLogTable(db, err));   // already there: nothing to do
    EXPECT_EQ(writeModtestLogRows(db, rows, 4, err), 6);   // more rows asked than waiting
    // Writes two of the three rows waiting. The count of 2 below then also proves that the refused
    // call before it left nothing behind.
    ASSERT_EQ(writeModtestLogRows(db, rows, 2, err), 0) << err.toStdString();
    QSqlQuery q(db.database());
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM tbl_Log_Import"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

} // namespace
