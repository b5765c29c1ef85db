// The field table of the factory-data record: every member of the record is a stored field
// or one the store does not keep, each schema has exactly the table's columns, and each kind
// and each window binding fits its member.
#include "factorydb/factory_data_fields.h"
#include "platform/state/port.h"
#include "tests/common/sql_script.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <set>
#include <tuple>
#include "kiv_test_paths.h"

using namespace kiv::factorydb;
using WD = WERKSDATEN_STR;

namespace {

// The address of every member of rec, in declaration order.
std::vector<const void*> memberAddresses(const WD& rec)
{
    // The member count is taken from the type at compile time, so a member added to the record
    // shows up here without an edit.
    constexpr std::size_t n = kiv::state::detail::fieldCount<WD>();
    std::vector<const void*> out;
    // The tuple holds references, so these are addresses inside rec itself and not of copies. The
    // const_cast only satisfies tieFields; nothing is written.
    std::apply([&](const auto&... m) { (out.push_back(&m), ...); },
               kiv::state::detail::tieFields<n>(const_cast<WD&>(rec)));
    return out;
}

const void* addressOf(const WD& rec, const FactoryDataMember& m)
{
    // Turns a pointer to member of whichever type into a plain address, comparable with those of
    // memberAddresses() as long as both use the same record object.
    return std::visit([&](auto p) -> const void* { return &(rec.*p); }, m);
}

// The members the store does not keep: the module's and the run's, the lists.
std::vector<const void*> notStored(const WD& r)
{
    // Kept by hand: a new record member that gets no column must be added here, or the first test
    // fails.
    return {&r.Fertigungsauftrag, &r.Seriennummer, &r.Seriennummer_Alt, &r.Seriennummer_Geschrieben,
            &r.Trace_Code_List, &r.Trace_Code_Index, &r.ResetCounter, &r.ResetReason, &r.Retest,
            &r.Logdaten_Alt_Existiert, &r.Logdaten_Alt_Benutzt, &r.Stueck, &r.Stueck_Geloggt, &r.Log_Liste,
            &r.BL_Version, &r.SW_Version, &r.Library_Version, &r.Prog_State, &r.uC_Type, &r.HW_CAN_Active,
            &r.COP_Timeout, &r.TestTime, &r.Operator, &r.SN_Uebernehmen, &r.AE_Repair, &r.Liste};
}

// The columns of CREATE TABLE "Werksdaten" in a schema script, with their types.
std::vector<std::pair<QString, QString>> schemaColumns(const QString& script)
{
    std::vector<std::pair<QString, QString>> out;
    for (const QString& statement : kivtest::sqlScriptOf(QStringLiteral("factorydb/schema/") + script)) {
        if (!statement.startsWith(QLatin1String("CREATE TABLE \"Werksdaten\"")))
            continue;
        // Cuts from the first opening to the last closing parenthesis, so parentheses inside a
        // column definition survive: ("A" TEXT, "B" VARCHAR(20)) gives "A" TEXT, "B" VARCHAR(20).
        const QString body = statement.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, -2);
        static const QRegularExpression column(QStringLiteral("^\\s*\"(\\w+)\"\\s+(\\w+)"));
        for (const QString& line : body.split(QLatin1Char(','))) {
            const QRegularExpressionMatch m = column.match(line);
            // Pieces that do not begin with a quoted name and a type word, such as a PRIMARY KEY
            // clause, are skipped. Only the first word of the type is kept, so VARCHAR(20) would
            // be VARCHAR.
            if (m.hasMatch())
                out.emplace_back(m.captured(1), m.captured(2));
        }
    }
    return out;
}

} // namespace

TEST(FactoryDataFields, EveryMemberOfTheRecordIsStoredOrNamedAsNotStored)
{
    const WD rec;
    // A multiset keeps duplicates, so a member named twice counts as 2; a plain set would hide it.
    std::multiset<const void*> classified;
    for (const FactoryDataField& f : factoryDataFields())
        classified.insert(addressOf(rec, f.member));
    for (const void* p : notStored(rec))
        classified.insert(p);
    const std::vector<const void*> members = memberAddresses(rec);
    // Equal sizes alone prove little: one member missing and another named twice still add up. The
    // loop below then finds counts of 0 and 2.
    EXPECT_EQ(members.size(), classified.size()) << "a member is missing from the table and the list, or named twice";
    for (size_t i = 0; i < members.size(); ++i)
        EXPECT_EQ(classified.count(members[i]), 1u) << "member " << i << " of the record";
}

TEST(FactoryDataFields, StartsWithTheKeyAndNamesEachColumnOnce)
{
    ASSERT_FALSE(factoryDataFields().empty());
    EXPECT_STREQ(factoryDataFields().front().column, "Teilenummer");
    // The table's size is pinned, so adding or removing a field means changing this number as well
    // as both schema scripts.
    EXPECT_EQ(factoryDataFields().size(), 40u);
    std::set<QString> names;
    // insert() reports false in second when the name is already in the set, which catches a
    // repeated column.
    for (const FactoryDataField& f : factoryDataFields())
        EXPECT_TRUE(names.insert(QString::fromLatin1(f.column)).second) << f.column;
}

TEST(FactoryDataFields, EachSchemaHasExactlyTheTablesColumns)
{
    for (const char* script : {"factory_sqlite.sql", "factory_postgresql.sql"}) {
        SCOPED_TRACE(script);
        const auto columns = schemaColumns(QString::fromLatin1(script));
        // Has to stop the test, because the loop indexes both lists with the same i. It also
        // catches a script in which no matching CREATE TABLE was found, which yields an empty
        // list.
        ASSERT_EQ(columns.size(), factoryDataFields().size());
        for (size_t i = 0; i < columns.size(); ++i) {
            const FactoryDataField& f = factoryDataFields()[i];
            // Compared by position, so a schema with the right columns in another order fails too.
            EXPECT_EQ(columns[i].first, QString::fromLatin1(f.column));
            const bool text = std::holds_alternative<QString WD::*>(f.member);
            // Checks both directions: a string member needs TEXT, and a TEXT column needs a string
            // member. Other column types are not told apart.
            EXPECT_EQ(columns[i].second == QLatin1String("TEXT"), text)
                << f.column << " " << qPrintable(columns[i].second);
        }
    }
}

TEST(FactoryDataFields, EachKindAndBindingFitsItsMember)
{
    for (const FactoryDataField& f : factoryDataFields()) {
        SCOPED_TRACE(f.column);
        // Flag and Baud need exactly a 16-bit member and HexId a 32-bit one, while Number accepts
        // whatever is not a string.
        switch (f.kind) {
        case FieldKind::Text:
        case FieldKind::TestDate: EXPECT_TRUE(std::holds_alternative<QString WD::*>(f.member)); break;
        case FieldKind::Flag:
        case FieldKind::Baud: EXPECT_TRUE(std::holds_alternative<int16_t WD::*>(f.member)); break;
        case FieldKind::HexId: EXPECT_TRUE(std::holds_alternative<int32_t WD::*>(f.member)); break;
        case FieldKind::Number: EXPECT_FALSE(std::holds_alternative<QString WD::*>(f.member)); break;
        }
        // a text box takes a text member; a number box or check box an integer one
        const bool text = std::holds_alternative<QString WD::*>(f.member);
        switch (f.binding) {
        case ControlBinding::Text:
        case ControlBinding::RelayPin:
        case ControlBinding::CheckedText: EXPECT_TRUE(text); break;
        case ControlBinding::Number:
        case ControlBinding::Check: EXPECT_FALSE(text); break;
        // This binding puts no demand on the member's type.
        case ControlBinding::Own: break;
        }
    }
}
