// The registry object over the registry store, and the 17-character MD5 form.
#include "platform/codepage/codepage.h"
#include "platform/registry/registry_store.h"
#include "shell/helpers/c_registry.h"
#include "shell/helpers/cls_crypt_pw.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/state_reset.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace R = kiv::registry;

namespace {

// The registry object takes its root keys as signed 32-bit numbers: HKEY_LOCAL_MACHINE,
// 0x80000002, becomes -2147483646, which is the number the expected error texts below contain.
constexpr int32_t kHKLM = int32_t(R::HKEY_LOCAL_MACHINE);

// Every test starts with reset state, a store in its own temporary folder and reg aimed at the
// value V in Software\Kiv. Nothing exists in that store yet, not even the section, so tests that
// need a key make it themselves.
class RegistryObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        // The executable name becomes the first part of the error source, checked below as
        // "KIV_Tevarin.cRegistry".
        gExeName = QStringLiteral("KIV_Tevarin");
        R::setFolder(dir.path());
        reg.setClassKey(kHKLM);
        reg.setSectionKey(QStringLiteral("Software\\Kiv"));
        reg.setValueKey(QStringLiteral("V"));
    }
    // Runs before the members are destroyed, so the store lets go of the folder while the folder
    // still exists.
    void TearDown() override { R::setFolder({}); }
    // Writes v under the given type and reads it back through the same object. The object keeps
    // the type found by the read, so a ValueType() call right after a round trip tells how the
    // value was really stored.
    QVariant roundTrip(int32_t type, const QVariant& v)
    {
        reg.setValueType(type);
        reg.setValue(v);
        // Without this reset a later ValueType() could simply repeat the type set for the write;
        // -1 is none of the types written here.
        reg.setValueType(-1);
        return reg.Value();
    }
    QTemporaryDir dir;
    cRegistry reg;
};

// Two hex digits per character's ANSI byte, as stored fingerprints are written.
QString hex(const QString& s)
{
    // The conversion gives one byte per character, so a 17-character digest becomes 34 hex digits.
    return QString::fromLatin1(kiv::codepage::toCp1252(s).toHex());
}

} // namespace

TEST_F(RegistryObjectTest, TextsNumbersAndBytes)
{
    EXPECT_EQ(roundTrip(1, QString()), QVariant(QString()));
    EXPECT_EQ(reg.ValueType(), 1);
    R::Value raw;
    // Reads the stored bytes past the object, because the round trip alone would not show whether
    // the empty text keeps its terminator.
    ASSERT_EQ(R::readValue(R::HKEY_LOCAL_MACHINE, reg.SectionKey(), QStringLiteral("V"), raw), 0);
    EXPECT_EQ(raw.data, QByteArray(1, '\0')) << "the empty text is one NUL byte";

    EXPECT_EQ(roundTrip(3, QByteArray("\x01\x02\x03", 3)), QVariant(QByteArray("\x01\x02\x03", 3)));
    EXPECT_EQ(reg.ValueType(), 3);
    // 65536 is 0x00010000: a write cut to 16 bits would read back as 0.
    EXPECT_EQ(roundTrip(4, 65536), QVariant(65536));
    EXPECT_EQ(roundTrip(5, 7), QVariant(7));
    EXPECT_EQ(reg.ValueType(), 4) << "type 5 is written as REG_DWORD";
}

TEST_F(RegistryObjectTest, ExpandableTextIsStoredAsSuchAndExpandedOnRead)
{
    // Must be set before the round trip, since the reference is replaced while the value is read.
    qputenv("KIV_REG_TEST_VAR", "expanded");
    // The text is written as type 1 but found as type 2: a %name% reference in the text makes the
    // write choose the expandable type by itself.
    EXPECT_EQ(roundTrip(1, QStringLiteral("a%KIV_REG_TEST_VAR%b")), QVariant(QStringLiteral("aexpandedb")));
    EXPECT_EQ(reg.ValueType(), 2);
    EXPECT_EQ(roundTrip(1, QStringLiteral("100%% sure")), QVariant(QStringLiteral("100%% sure")));
    EXPECT_EQ(reg.ValueType(), 1) << "%% is not a reference";
    // By its form %a% is a reference, so the type is 2; a name that has no variable stays in the
    // text as it was.
    EXPECT_EQ(roundTrip(1, QStringLiteral("%a%")), QVariant(QStringLiteral("%a%")));
    EXPECT_EQ(reg.ValueType(), 2);
}

TEST_F(RegistryObjectTest, MultiStringAndBigEndian)
{
    // The values of this test are written straight to the store, as the object is only used to
    // read them, so the section has to be made first.
    ASSERT_EQ(R::createKey(R::HKEY_LOCAL_MACHINE, reg.SectionKey()), 0);
    R::writeValue(R::HKEY_LOCAL_MACHINE, reg.SectionKey(), QStringLiteral("V"),
                  R::Value{R::REG_MULTI_SZ, QByteArray("a\0b\0\0", 5)});
    // Of the five stored bytes the two closing NULs are dropped, while the NUL between the entries
    // stays. The explicit length 3 keeps the expected text from ending at that inner NUL.
    EXPECT_EQ(reg.Value().toString(), QString::fromLatin1("a\0b", 3));
    R::writeValue(R::HKEY_LOCAL_MACHINE, reg.SectionKey(), QStringLiteral("V"),
                  R::Value{R::REG_DWORD_BIG_ENDIAN, QByteArray("\x00\x00\x01\x02", 4)});
    // The most significant byte comes first: 00 00 01 02 is 1 * 256 + 2 = 258.
    EXPECT_EQ(reg.Value(), QVariant(0x0102));
}

TEST_F(RegistryObjectTest, MissingValuesReadAsDefaultAndKeepTheType)
{
    reg.setValueType(4);
    // Without a default the result is an invalid QVariant, which a caller can tell from an empty
    // text or a zero.
    EXPECT_FALSE(reg.Value().isValid());
    reg.setDefault(QStringLiteral("none"));
    // The default comes back as it was given; type 4 does not turn it into a number.
    EXPECT_EQ(reg.Value(), QVariant(QStringLiteral("none")));
    EXPECT_EQ(reg.ValueType(), 4);
}

TEST_F(RegistryObjectTest, WritesThatFailOrDoNothing)
{
    reg.setValueType(4);
    reg.setValue(QStringLiteral("12"));
    EXPECT_EQ(reg.lastError().number, 0) << "a text as number writes nothing and raises nothing";
    reg.setDefault(QStringLiteral("none"));
    // Getting the default proves that the write above left no value behind, even though "12" looks
    // like a number.
    EXPECT_EQ(reg.Value(), QVariant(QStringLiteral("none")));

    // A new object is needed here because its value type has never been set, which makes the write
    // fail.
    cRegistry fresh;
    fresh.setClassKey(kHKLM);
    fresh.setSectionKey(QStringLiteral("Software\\Kiv"));
    fresh.setValueKey(QStringLiteral("W"));
    fresh.setValue(QStringLiteral("x"));
    EXPECT_EQ(fresh.lastError().number, int32_t(0x800469A9u)) << "type 0 fails";
    EXPECT_EQ(fresh.lastError().source, QStringLiteral("KIV_Tevarin.cRegistry"));
    EXPECT_EQ(fresh.lastError().description.toStdString(),
              std::string("Failed to set registry value Key: '-2147483646',Section: 'Software\\Kiv',Key: 'W' to value: 'x'"));

    reg.setValueType(3);
    reg.setValue(5);
    // A number written as type 3, which takes bytes, does raise an error, unlike the text written
    // as type 4 above, but one without a description.
    EXPECT_EQ(reg.lastError().number, 26001);
    EXPECT_TRUE(reg.lastError().description.isEmpty());
}

TEST_F(RegistryObjectTest, MachineNames)
{
    // A two-character name leaves the machine empty. A longer one gets two leading backslashes,
    // and a name that already has them gets no second pair.
    reg.setMachine(QStringLiteral("ab"));
    EXPECT_EQ(reg.Machine(), QString());
    reg.setMachine(QStringLiteral("pc1"));
    EXPECT_EQ(reg.Machine(), QStringLiteral("\\\\pc1"));
    reg.setMachine(QStringLiteral("\\\\pc2"));
    EXPECT_EQ(reg.Machine(), QStringLiteral("\\\\pc2"));
}

TEST_F(RegistryObjectTest, KeysAndEnumerations)
{
    // The stale entry and the count of 9 show that both output arguments are overwritten. A
    // section that does not exist is listed successfully as empty.
    QStringList names{QStringLiteral("stale")};
    int32_t count = 9;
    EXPECT_TRUE(reg.EnumerateSections(names, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(reg.KeyExists());
    reg.setSectionKey(QStringLiteral("Software\\Kiv\\A"));
    EXPECT_TRUE(reg.CreateKey());
    // The 255-character name is created between A and B. The listing expected below lacks B as
    // well, so it stops at the long name instead of skipping it.
    reg.setSectionKey(QStringLiteral("Software\\Kiv\\") + QString(255, QLatin1Char('x')));
    EXPECT_TRUE(reg.CreateKey());
    reg.setSectionKey(QStringLiteral("Software\\Kiv\\B"));
    EXPECT_TRUE(reg.CreateKey());
    reg.setSectionKey(QStringLiteral("Software\\Kiv"));
    EXPECT_TRUE(reg.KeyExists());
    EXPECT_TRUE(reg.EnumerateSections(names, count));
    EXPECT_EQ(names, QStringList{QStringLiteral("A")}) << "a name over 254 characters ends the listing";
    reg.setValueType(1);
    reg.setValue(QStringLiteral("1"));
    reg.setValueKey(QStringLiteral("Second"));
    reg.setValue(QStringLiteral("2"));
    EXPECT_TRUE(reg.EnumerateValues(names, count));
    EXPECT_EQ(count, 2);
    // Names come in the order they were written, not sorted: V stands before Second.
    EXPECT_EQ(names, (QStringList{QStringLiteral("V"), QStringLiteral("Second")}));
    // The value key is still "Second", so the first call deletes that value and the repeated one
    // finds nothing and fails.
    EXPECT_TRUE(reg.DeleteValue());
    EXPECT_FALSE(reg.DeleteValue());
    EXPECT_EQ(reg.lastError().description.toStdString(),
              std::string("Failed to delete registry Key: '-2147483646',Section: 'Software\\Kiv',Key: 'Second"));
    // With the section itself missing, deletion already fails at opening the key, which has its
    // own error text.
    reg.setSectionKey(QStringLiteral("Nowhere"));
    EXPECT_FALSE(reg.DeleteValue());
    EXPECT_EQ(reg.lastError().description.toStdString(),
              std::string("Failed to open key '-2147483646',Section: 'Nowhere' for delete access"));
    EXPECT_FALSE(reg.DeleteKey());
}

TEST_F(RegistryObjectTest, AssociationsAreWrittenTwice)
{
    reg.CreateEXEAssociation(QStringLiteral("/opt/kiv/KIV_Tevarin"), QStringLiteral("KivProject"),
                             QStringLiteral("KIV project"), QStringLiteral("kiv"), {}, true, {}, false, {}, false, {}, 0);
    // After the call the class key and section are again those of SetUp, but the type is 1, which
    // SetUp never set.
    EXPECT_EQ(reg.ClassKey(), kHKLM);
    EXPECT_EQ(reg.ValueType(), 1);
    EXPECT_EQ(reg.SectionKey(), QStringLiteral("Software\\Kiv"));
    // A second object does the reading, so the checks do not depend on the keys left in reg. They
    // look under HKEY_CLASSES_ROOT and under SOFTWARE\Classes of the local machine.
    cRegistry r;
    EXPECT_EQ(r.ValueEx(int32_t(R::HKEY_CLASSES_ROOT), QStringLiteral(".kiv"), QString(), 1, {}),
              QVariant(QStringLiteral("KivProject")));
    EXPECT_EQ(r.ValueEx(kHKLM, QStringLiteral("SOFTWARE\\Classes\\KivProject\\shell\\open\\command"), QString(), 1, {}),
              QVariant(QStringLiteral("\"/opt/kiv/KIV_Tevarin\" \"%1\"")));
    EXPECT_EQ(r.ValueEx(kHKLM, QStringLiteral("SOFTWARE\\Classes\\KivProject\\shell\\print"), QString(), 1, {}),
              QVariant(QStringLiteral("&Print")));
    EXPECT_EQ(r.ValueEx(kHKLM, QStringLiteral("SOFTWARE\\Classes\\KivProject\\DefaultIcon"), QString(), 1, {}),
              QVariant(QStringLiteral("\"/opt/kiv/KIV_Tevarin\",0")));

    // Entries are passed in threes below: verb, menu text and command. Five entries do not fill
    // whole groups, and the error is left in pendingError().
    reg.CreateAdditionalEXEAssociations(QStringLiteral("KivProject"), {"a", "b", "c", "d", "e"});
    EXPECT_EQ(reg.pendingError().number, int32_t(0x800469ACu));
    reg.setClassKey(int32_t(R::HKEY_CLASSES_ROOT));
    reg.CreateAdditionalEXEAssociations(QStringLiteral("KivProject"), {"edit", "&Edit", "ed %1"});
    // A successful call also clears the error that the previous call left.
    EXPECT_EQ(reg.pendingError().number, 0);
    EXPECT_EQ(r.ValueEx(int32_t(R::HKEY_CLASSES_ROOT), QStringLiteral("KivProject\\shell\\edit\\command"), QString(), 1, {}),
              QVariant(QStringLiteral("ed %1")));
    // The list is well formed this time, so the different number stands for the class that does
    // not exist.
    reg.CreateAdditionalEXEAssociations(QStringLiteral("NoSuchClass"), {"edit", "&Edit", "ed"});
    EXPECT_EQ(reg.pendingError().number, int32_t(0x800469ADu));
}

TEST(CryptPW, DigestHasSeventeenCharactersEndingInNul)
{
    // Each expected text has 34 hex digits: 32 for the 16 digest bytes and a final 00 for the
    // closing NUL character.
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e00"},
        {"abc", "900150983cd24fb0d6963f7d28e17f7200"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d000"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b00"},
    };
    for (const auto& [in, expected] : vectors) {
        const QString d = cryptPW().GetPasswordHash(QString::fromLatin1(in));
        EXPECT_EQ(d.size(), 17);
        EXPECT_EQ(hex(d), QString::fromLatin1(expected)) << in;
    }
    // Characters above 127 are hashed as their ANSI bytes.
    EXPECT_EQ(hex(cryptPW().GetPasswordHash(QStringLiteral("\u00e4"))).left(32),
              QString::fromLatin1("c15bcc5577f9fade4b4a3256190a59b0"));
}
