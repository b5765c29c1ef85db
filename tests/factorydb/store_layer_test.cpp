// The store layer without a store: settings, masking, key order, field values, station.
#include "factorydb/store/field_values.h"
#include "factorydb/store/station_info.h"
#include "factorydb/store/store_spec.h"

#include <gtest/gtest.h>

namespace st = kiv::factorydb::store;

namespace {

struct SpecCase {
    const char* setting;
    st::StoreKind kind;
    const char* target;
};
// Makes a failing case show its setting text instead of the raw bytes of the struct.
void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.setting; }

class StoreSpecParse : public ::testing::TestWithParam<SpecCase> {};

// Parsing works on the text alone, so the paths in the cases need not exist.
TEST_P(StoreSpecParse, SettingGivesKindAndTarget)
{
    const st::StoreSpec s = st::StoreSpec::fromSetting(GetParam().setting);
    EXPECT_EQ(s.kind, GetParam().kind);
    EXPECT_EQ(s.target, GetParam().target);
}

// The prefix is matched in any letter case and the target is trimmed. Text without a known prefix
// is taken whole as a SQLite path, so the colon in "C:\db\x.mdb" must not be read as the end of a
// prefix.
INSTANTIATE_TEST_SUITE_P(Settings, StoreSpecParse,
                         ::testing::Values(SpecCase{"sqlite:/data/f.db", st::StoreKind::Sqlite, "/data/f.db"},
                                           SpecCase{"SQLite: /data/f.db ", st::StoreKind::Sqlite, "/data/f.db"},
                                           SpecCase{"odbc:DSN=factory;PWD=x", st::StoreKind::Odbc, "DSN=factory;PWD=x"},
                                           SpecCase{"/share/KIV_Moduldaten.mdb", st::StoreKind::Sqlite,
                                                    "/share/KIV_Moduldaten.mdb"},
                                           SpecCase{"C:\\db\\x.mdb", st::StoreKind::Sqlite, "C:\\db\\x.mdb"},
                                           SpecCase{"", st::StoreKind::Sqlite, ""}));

struct MaskCase {
    const char* text;
    const char* masked;
};
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.text; }

class MaskSecrets : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskSecrets, PasswordValuesBecomeStars)
{
    EXPECT_EQ(st::maskSecrets(GetParam().text), GetParam().masked);
}

// The value is replaced but the key's spelling and the spaces around it stay, and an empty value
// gets no stars. A separator inside quotes or braces does not end the value, and a doubled quote
// or brace stands for one character of it. So "{a}}b;c}" is one value, while "{a}};Uid=a" is never
// closed and is masked to the end. An unclosed quote is masked up to the line break, leaving the
// next line readable.
INSTANTIATE_TEST_SUITE_P(
    Texts, MaskSecrets,
    ::testing::Values(MaskCase{"Driver=X;Uid=a;PWD=tulem;Server=h", "Driver=X;Uid=a;PWD=***;Server=h"},
                      MaskCase{"uid=a; pwd = {se;cret} ;x=1", "uid=a; pwd = *** ;x=1"},
                      MaskCase{"Data Source=a.mdb;Jet OLEDB:Database Password=vol482", "Data Source=a.mdb;Jet OLEDB:Database Password=***"},
                      MaskCase{"Password=abc", "Password=***"},
                      MaskCase{"ErpPassword=tulem\nother=1", "ErpPassword=***\nother=1"},
                      MaskCase{"odbc:DSN=x;Pwd=a;Password=b", "odbc:DSN=x;Pwd=***;Password=***"},
                      MaskCase{"Uid=a;Pwd=;", "Uid=a;Pwd=;"},
                      MaskCase{"no secret here; PWDX", "no secret here; PWDX"},
                      // quoted and braced values: masked whole, up to the separator after them
                      MaskCase{"Uid=a;Pwd='Ge;heim1';Server=h", "Uid=a;Pwd=***;Server=h"},
                      MaskCase{"Uid=a;Pwd=\"Ge;heim1\";Server=h", "Uid=a;Pwd=***;Server=h"},
                      MaskCase{"Password=\"a;b\"", "Password=***"},
                      MaskCase{"PWD='it''s;x';Uid=a", "PWD=***;Uid=a"},
                      MaskCase{"Pwd={a}}b;c};Uid=a", "Pwd=***;Uid=a"},
                      MaskCase{"Pwd={a}};Uid=a", "Pwd=***"},
                      MaskCase{"Pwd=ab'cd;Uid=a", "Pwd=***;Uid=a"},
                      MaskCase{"Pwd=ab\"cd\";Uid=a", "Pwd=***;Uid=a"},
                      MaskCase{"Pwd=ab}}cd;Uid=a", "Pwd=***;Uid=a"},
                      MaskCase{"Pwd='ab'cd;Uid=a", "Pwd=***;Uid=a"},
                      MaskCase{"pAsSwOrD  =  'x y' ;Uid=a", "pAsSwOrD  =  *** ;Uid=a"},
                      MaskCase{"Pwd='open;Uid=a\r\nnext line", "Pwd=***\r\nnext line"},
                      MaskCase{"ERROR: \"Pwd=\"q\";x\"", "ERROR: \"Pwd=***;x\""}));

// Keys sort as text, not as numbers: "1000" comes before "200" because '1' is less than '2'. A1
// and a1 are equal when folded, so the exact text decides and the capital comes first. "b"
// precedes "B0" because it is the shorter of two equal beginnings.
TEST(KeyOrder, CaseFoldedTextThenExactText)
{
    std::vector<QString> keys = {"200", "a1", "1000", "A1", "30", "b", "B0"};
    st::sortByKeyText(keys, [](const QString& s) { return s; });
    EXPECT_EQ(keys, (std::vector<QString>{"1000", "200", "30", "A1", "a1", "b", "B0"}));
}

TEST(FieldValues, TextsAndNumbersFollowTheEmptyRule)
{
    EXPECT_EQ(st::fieldText(QVariant()), "");
    EXPECT_EQ(st::fieldText(QVariant(QMetaType::fromType<QString>())), "");
    EXPECT_EQ(st::fieldText(QString("  a b  ")), "a b");
    // Only spaces are trimmed here; a leading tab is part of the value.
    EXPECT_EQ(st::fieldText(QString("\ta ")), "\ta");
    // A text whose first character has code 16 or 128 reads as empty, whatever follows it.
    EXPECT_EQ(st::fieldText(QString(QChar(16)) + "x"), "");
    EXPECT_EQ(st::fieldText(QString(QChar(128)) + "x"), "");
    EXPECT_EQ(st::fieldText(12), "12");
    EXPECT_EQ(st::fieldNumberText(QVariant()), "0");
    EXPECT_EQ(st::fieldNumberText(QString("")), "0");
    // Unlike fieldText(), the number text keeps its leading space; null and empty become "0", and
    // true becomes "-1".
    EXPECT_EQ(st::fieldNumberText(QString(" 7")), " 7");
    EXPECT_EQ(st::fieldNumberText(true), "-1");
}

TEST(FieldValues, NumbersMustFitTheirField)
{
    EXPECT_EQ(st::fieldInt16(QString(" 42 "), "c"), 42);
    // A half goes to the even neighbour, so 2.5 gives 2 while 3.5 gives 4.
    EXPECT_EQ(st::fieldInt16(2.5, "c"), 2);
    EXPECT_EQ(st::fieldInt16(3.5, "c"), 4);
    EXPECT_EQ(st::fieldInt16(QVariant(), "c"), 0);
    EXPECT_EQ(st::fieldInt32(QString("70000"), "c"), 70000);
    EXPECT_EQ(st::fieldInt16(-32768, "c"), -32768);
    // The 16-bit range is -32768 to 32767. -32769 is one below it, 70000 and 1e12 lie above it,
    // and "abc" is no number at all.
    for (const QVariant& bad : {QVariant(70000), QVariant(QString("abc")), QVariant(-32769), QVariant(1e12)}) {
        try {
            st::fieldInt16(bad, "Port_nr");
            // Reached only when the call did not throw, so a silently accepted value fails the
            // test.
            ADD_FAILURE() << "no error for " << bad.toString().toStdString();
        } catch (const st::FieldError& e) {
            // The caller's field name must appear in the error, so that a user can tell which
            // column holds the bad value.
            EXPECT_TRUE(e.description.contains("Port_nr"));
        }
    }
}

TEST(Station, TextAndChangeDateComeFromStationAndClock)
{
    st::setStation(st::StationInfo{"PC1", "anna", ""});
    st::setClock([] { return QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)); });
    // Each of the three parts ends with a semicolon even when empty, hence the lone ";" for the
    // missing domain.
    EXPECT_EQ(st::station().stationText(), "PC1; anna; ;");
    EXPECT_EQ(st::changeDateText(), "02.01.2025 03:04:05");
    EXPECT_EQ(st::sortableDateText(st::now()), "2025-01-02 03:04:05");
    // With the overrides gone, station() takes its values from the environment set below. It must
    // read them anew on a call, since USERDOMAIN is set between two calls and has to show up in
    // the second.
    st::setStation(std::nullopt);
    st::setClock({});
    qputenv("COMPUTERNAME", "HOST-A");
    qputenv("USERNAME", "bob");
    qunsetenv("USERDOMAIN");
    EXPECT_EQ(st::station().stationText(), "HOST-A; bob; ;");
    qputenv("USERDOMAIN", "LAB");
    EXPECT_EQ(st::station().userDomain, "LAB");
    qunsetenv("COMPUTERNAME");
    qunsetenv("USERNAME");
    qunsetenv("USERDOMAIN");
    // Without the variables there must still be some computer name; its value depends on the
    // machine, so only non-emptiness is checked.
    EXPECT_FALSE(st::station().computerName.isEmpty());
}

} // namespace
