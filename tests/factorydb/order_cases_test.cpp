// The cache states of the order look-up as one case table, each case on an order cache on
// SQLite and on PostgreSQL with the ERP on PostgreSQL; the clock steps the minute boundaries.
#include "tests/factorydb/order_fixture.h"
#include "tests/common/recorders.h"

// the table names only the fields a case changes
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace kivtest::orders;
using kivtest::factory::Backend;

// Runs the order look-up once per table entry and compares its answer with the state it leaves in
// the cache. Each case may plant a cached row and an ERP row for order A1, sets the clock, looks
// the order up, and then checks the status, the order record, the number of ERP openings and the
// cache row. Record and cache row have separate expectations because they can differ after one
// call. The defaults describe an unchanged order, so an entry names its deviations.
struct Row {
    const char* mnr = "100200";
    int meng = 7;
    const char* komm = "Komm";
    const char* ktxt = "Kurz";
    const char* ap = "AP-10";
    const char* klischee = "123456-A";
};
// The quantity is 64 bits wide here so that a case can offer 40000, which is above the 32767 that
// the order record can hold. With saext "X" in place of "H" the order counts as gone from the ERP,
// although its row is still there.
struct ErpRow {
    const char* mnr = "100200";
    qint64 meng4 = 7;
    const char* komm = "Komm";
    const char* ktxt = "Kurz";
    const char* saext = "H";
};
// Tells whether the cached date keeps its planted value, is set to the look-up time, or has no row
// to stand in.
enum class DatumAfter { Old, Now, NoRow };

// Inputs come first, expectations after. Designated initializers must follow the order of
// declaration, so moving a field here breaks the table.
struct OrderCase {
    const char* name;
    std::optional<Row> cached;
    QDateTime datum;  // of the cached row; invalid = NULL
    std::optional<ErpRow> erp;
    QDateTime now;
    // expected
    ord::OrderLookupStatus status = ord::OrderLookupStatus::CacheReached;
    int16_t ok = 1;
    int erpOpens = 1;
    // What the caller sees can differ from what is stored: an empty short text in a current row is
    // read as "n/a" while the row keeps its empty text.
    Row record;          // the order fields afterwards
    DatumAfter datumAfter = DatumAfter::Old;
    Row row;             // the cache row afterwards (when there is one)
    const char* version = "V0";
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

// Needed because a default Row is filled; an order found nowhere must leave these fields blank.
const Row kEmpty{"", 0, "", "", "", ""};

// Age counts in minute boundaries crossed, not in elapsed time. From 12:00:59 to 12:04:58 four are
// crossed, at 12:01 to 12:04, and the row is current without opening the ERP. At 12:05:00 the
// fifth is crossed after only 4 minutes 1 second, and the ERP is asked. If the quantity is the
// same there, date, version and info are renewed but the cached "Alt" stays, although the ERP has
// "Neu"; a changed quantity rewrites the row, short text included.
const OrderCase kCases[] = {
    {.name = "current_at_4_boundaries", .cached = Row{}, .datum = at(12, 0, 59), .now = at(12, 4, 58), .erpOpens = 0},
    {.name = "future_datum_is_current", .cached = Row{}, .datum = at(13, 30, 0), .now = at(12, 0, 0), .erpOpens = 0},
    {.name = "empty_short_text_reads_na", .cached = Row{.ktxt = ""}, .datum = at(12, 3, 0), .now = at(12, 4, 0),
     .erpOpens = 0, .record = Row{.ktxt = "n/a"}, .row = Row{.ktxt = ""}},
    {.name = "five_boundaries_unchanged_refreshes_date_version_info", .cached = Row{.ktxt = "Alt"},
     .datum = at(12, 0, 59), .erp = ErpRow{.ktxt = "Neu"}, .now = at(12, 5, 0), .record = Row{.ktxt = "Alt"},
     .datumAfter = DatumAfter::Now, .row = Row{.ktxt = "Alt"}, .version = "V1.39.1"},
    {.name = "changed_quantity_rewrites_the_row", .cached = Row{.ktxt = "Alt"}, .datum = at(11, 0, 0),
     .erp = ErpRow{.meng4 = 32767, .komm = "K'o'mm", .ktxt = ""}, .now = at(12, 0, 0),
     .record = Row{.meng = 32767, .ktxt = ""}, .datumAfter = DatumAfter::Now, .row = Row{.meng = 32767, .ktxt = ""},
     .version = "V1.39.1"},
    {.name = "new_order_is_inserted", .erp = ErpRow{.meng4 = 30000, .komm = "O'Brien's", .ktxt = ""},
     .now = at(12, 0, 0), .record = Row{.meng = 30000, .komm = "OBriens", .ktxt = ""}, .datumAfter = DatumAfter::Now,
     .row = Row{.meng = 30000, .komm = "OBriens", .ktxt = ""}, .version = "V1.39.1"},
    // the record keeps the quantity in 16 bits: the synchronised row is cached, its read-back fails
    {.name = "quantity_above_16_bits_fails", .erp = ErpRow{.meng4 = 40000, .komm = "O'Brien's", .ktxt = ""},
     .now = at(12, 0, 0), .status = ord::OrderLookupStatus::NotDone, .ok = 0, .datumAfter = DatumAfter::Now,
     .row = Row{.meng = 40000, .komm = "OBriens", .ktxt = ""}, .version = "V1.39.1"},
    {.name = "cached_quantity_above_16_bits_fails", .cached = Row{.meng = 32768}, .datum = at(12, 3, 0),
     .now = at(12, 4, 0), .status = ord::OrderLookupStatus::NotDone, .ok = 0, .erpOpens = 0, .row = Row{.meng = 32768}},
    {.name = "order_nowhere", .now = at(12, 0, 0), .ok = 0, .record = kEmpty, .datumAfter = DatumAfter::NoRow},
    {.name = "left_the_erp_both_changed", .cached = Row{.ap = "AP-20", .klischee = "654321-B"}, .datum = at(11, 0, 0),
     .erp = ErpRow{.saext = "X"}, .now = at(12, 0, 0), .ok = 0, .record = Row{.ap = "AP-20", .klischee = "654321-B"},
     .datumAfter = DatumAfter::Now, .row = Row{}, .version = "V1.39.1"},
    {.name = "left_the_erp_one_changed", .cached = Row{.klischee = "654321-B"}, .datum = at(11, 0, 0),
     .now = at(12, 0, 0), .ok = 0, .record = Row{.klischee = "654321-B"}, .row = Row{.klischee = "654321-B"}},
    {.name = "datum_null", .cached = Row{}, .datum = QDateTime(), .now = at(12, 0, 0),
     .status = ord::OrderLookupStatus::NotDone, .ok = 0, .erpOpens = 0, .row = Row{}},
};

class OrderCases : public OrderFixture<std::tuple<Backend, OrderCase>> {
protected:
    const OrderCase& c() const { return std::get<1>(GetParam()); }
};

TEST_P(OrderCases, Case)
{
    const OrderCase& k = c();
    // An invalid date is stored as NULL. That case must end as NotDone without opening the ERP.
    if (k.cached)
        cacheRow("A1", k.cached->mnr, k.cached->meng, k.cached->komm, k.datum.isValid() ? dateValue(k.datum) : QVariant(),
                 k.cached->ktxt, k.cached->ap, k.cached->klischee);
    // The 3 goes into the other quantity column, so a look-up reading that one would not match the
    // expected 7, 32767 or 30000.
    if (k.erp)
        erpOrder("A1", k.erp->mnr, k.erp->meng4, k.erp->komm, k.erp->ktxt, 3, k.erp->saext);
    // Material 100200 has AP-10 and 123456-A in the ERP in every case. A cached AP-20 or 654321-B
    // therefore counts as changed: with both different the row is updated, with just the plate
    // different it is left alone, and the record shows the old values either way.
    standardBom();
    // The injected clock reads this member when it is called, so setting it here, before the
    // look-up, is enough.
    now = k.now;
    EXPECT_EQ(lookUp("A1"), k.status);
    EXPECT_EQ(order.Auftrag_OK, k.ok);
    EXPECT_EQ(erpOpens, k.erpOpens);
    // The fields are compared just for a look-up that went through the cache. Any other outcome in
    // this table is a failure that must show exactly one box.
    if (k.status == ord::OrderLookupStatus::CacheReached) {
        EXPECT_EQ(order.MNR, k.record.mnr);
        EXPECT_EQ(order.MENG, k.record.meng);
        EXPECT_EQ(order.KOMM, k.record.komm);
        EXPECT_EQ(order.KTXT, k.record.ktxt);
        EXPECT_EQ(order.AP, k.record.ap);
        EXPECT_EQ(order.Klischee, k.record.klischee);
        EXPECT_EQ(order.Abfrage_Zeit, k.now.toString("dd.MM.yyyy HH:mm:ss"));
    } else {
        EXPECT_EQ(kivtest::promptHistory().size(), 1u);
    }
    const auto row = cached("A1");
    // A fatal check, as the lines after it read the row. The case that expects no row ends at the
    // return below.
    ASSERT_EQ(row.has_value(), k.datumAfter != DatumAfter::NoRow);
    if (!row)
        return;
    EXPECT_EQ(row->value("MNR").toString(), k.row.mnr);
    EXPECT_EQ(row->value("MENG_1").toInt(), k.row.meng);
    EXPECT_EQ(row->value("KOMM").toString(), k.row.komm);
    EXPECT_EQ(row->value("KTXT").toString(), k.row.ktxt);
    EXPECT_EQ(row->value("AP").toString(), k.row.ap);
    EXPECT_EQ(row->value("Klischee").toString(), k.row.klischee);
    EXPECT_EQ(row->value("Version").toString(), k.version);
    // A planted NULL date falls through both branches, since there is no value to compare.
    if (k.datumAfter == DatumAfter::Now) {
        EXPECT_EQ(cachedDatum("A1"), k.now);
    } else if (k.datum.isValid()) {
        EXPECT_EQ(cachedDatum("A1"), k.datum);
    }
    // Planted rows carry "V0", so the new version marks a row written by the look-up, and its info
    // must then name the station and user. The std::string makes this a comparison of text and not
    // of two pointers.
    if (k.version == std::string("V1.39.1")) {
        EXPECT_EQ(row->value("Info").toString(), "PC-TEST; tester; LAB;");
    }
}

// Two back-ends times twelve cases give 24 tests. The back-end stands in front of the case name to
// keep the names unique.
INSTANTIATE_TEST_SUITE_P(Table, OrderCases,
                         ::testing::Combine(::testing::Values(Backend::Sqlite, Backend::OdbcPostgres),
                                            ::testing::ValuesIn(kCases)),
                         [](const auto& i) {
                             return kivtest::factory::backendName(std::get<0>(i.param)) + "_" + std::get<1>(i.param).name;
                         });

} // namespace
