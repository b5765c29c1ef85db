// The registry store: root files in the registry editor's text format, names without
// regard to case, every type kept exactly, refused writes that lose nothing.
#include "platform/digest/md5_digest.h"
#include "platform/registry/registry_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace R = kiv::registry;

namespace {

// Drives the registry store through its free functions and checks both the status codes and the
// bytes in the root files. The fixture directs the store to a temporary folder and clears that
// setting afterwards, because the folder is state shared by all calls. Tests either write through
// the store and inspect the file, or put a file in place by hand and read it through the store. A
// key has to be created before a value can be written to it.
class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override { R::setFolder(dir.path()); }
    void TearDown() override { R::setFolder({}); }
    // A file that cannot be opened gives an empty array, so a missing file and an empty one look
    // the same to the caller.
    QByteArray fileBytes(uint32_t root = R::HKEY_LOCAL_MACHINE)
    {
        QFile f(R::filePath(root));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString decode(const QByteArray& b)
    {
        QString s;
        // Starts at 2 to skip the byte-order mark and joins two bytes at a time, low byte first.
        // The casts to uint8_t matter where char is signed: ß is stored as DF 00, and a
        // sign-extended DF would turn it into FFDF. An odd last byte is dropped.
        for (int i = 2; i + 1 < b.size(); i += 2)
            s += QChar(char16_t(uint8_t(b[i]) | (uint8_t(b[i + 1]) << 8)));
        return s;
    }
    QTemporaryDir dir;
    const QString key = QStringLiteral("System\\CurrentControlSet\\Services\\Pcan_usb");
};

struct TypeCase {
    const char* name;
    R::Value value;
};
// GoogleTest picks this up by argument lookup and shows the case name in its messages instead of a
// dump of the object's bytes.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class RegistryTypeTest : public RegistryStoreTest, public ::testing::WithParamInterface<TypeCase> {};

} // namespace

TEST_P(RegistryTypeTest, EveryTypeReadsBackExactlyFromTheFile)
{
    ASSERT_EQ(R::createKey(R::HKEY_LOCAL_MACHINE, key), 0);
    ASSERT_EQ(R::writeValue(R::HKEY_LOCAL_MACHINE, key, QStringLiteral("V"), GetParam().value), 0);
    R::Value back;
    // Written as V and read as v, so every type also passes through the lookup that ignores case.
    ASSERT_EQ(R::readValue(R::HKEY_LOCAL_MACHINE, key, QStringLiteral("v"), back), 0);
    EXPECT_EQ(back.type, GetParam().value.type);
    EXPECT_EQ(back.data, GetParam().value.data);
}

// The raw REG_SZ and REG_MULTI_SZ cases hold bytes that are not well-formed text: "ab" has no
// terminator, and five bytes are not a whole number of UTF-16 units. They must come back unchanged
// all the same. The explicit length 5 is needed because QByteArray would otherwise stop at the
// first zero byte. Case names may hold only letters, digits and underscores, as they become part
// of the test name.
INSTANTIATE_TEST_SUITE_P(
    Types, RegistryTypeTest,
    ::testing::Values(TypeCase{"text", R::textValue(QStringLiteral("CAN1,1,0x031C"))},
                      TypeCase{"quotes_and_backslashes", R::textValue(QStringLiteral("a\"b\\c"))},
                      TypeCase{"umlaut", R::textValue(QStringLiteral("Größe"))},
                      TypeCase{"empty_text", R::textValue(QString())},
                      TypeCase{"text_without_nul", R::Value{R::REG_SZ, QByteArray("ab")}},
                      TypeCase{"no_bytes", R::Value{R::REG_SZ, QByteArray()}},
                      TypeCase{"expandable", R::textValue(QStringLiteral("%PATH%;x"), R::REG_EXPAND_SZ)},
                      TypeCase{"multi", R::Value{R::REG_MULTI_SZ, QByteArray("a\0b\0\0", 5)}},
                      TypeCase{"dword", R::dwordValue(-2)},
                      TypeCase{"binary", R::Value{R::REG_BINARY, QByteArray("\x01\x02\x03", 3)}},
                      TypeCase{"big_endian", R::Value{R::REG_DWORD_BIG_ENDIAN, QByteArray("\x00\x00\x01\x00", 4)}},
                      TypeCase{"none", R::Value{R::REG_NONE, QByteArray()}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryStoreTest, FileIsTheRegistryEditorsFormat)
{
    ASSERT_EQ(R::createKey(R::HKEY_LOCAL_MACHINE, key), 0);
    ASSERT_EQ(R::writeValue(R::HKEY_LOCAL_MACHINE, key, QStringLiteral("Net1"), R::textValue("CAN1,1,0x031C")), 0);
    // An empty value name means the key's default value, which the file writes as @. The number 16
    // appears as eight hex digits, 00000010.
    ASSERT_EQ(R::writeValue(R::HKEY_LOCAL_MACHINE, key, QString(), R::dwordValue(16)), 0);
    const QByteArray raw = fileBytes();
    // Must hold before decoding, since decode skips the first two bytes without looking at them.
    ASSERT_TRUE(raw.startsWith("\xFF\xFE")) << "UTF-16 with its byte-order mark";
    const QString text = decode(raw);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Pcan_usb]\r\n"
                                             "\"Net1\"=\"CAN1,1,0x031C\"\r\n@=dword:00000010\r\n")))
        << text.toStdString();
    // Creating the deep key gave its ancestors sections of their own, although nobody created them
    // by name.
    EXPECT_TRUE(text.contains(QStringLiteral("[HKEY_LOCAL_MACHINE\\System]\r\n")));
}

TEST_F(RegistryStoreTest, ReadsAHandWrittenFileWithContinuedLines)
{
    QFile f(R::filePath(R::HKEY_CURRENT_USER));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Unlike the store's own output this is 8-bit text without a byte-order mark and with bare
    // line feeds. The backslash at the end of the Bin line joins it to the next one, so 01,02, and
    // 03 become one value of three bytes.
    f.write("Windows Registry Editor Version 5.00\n\n; a comment\n[HKEY_CURRENT_USER\\Software\\Eagle]\n"
            "\"Bin\"=hex:01,02,\\\n  03\n\"Name\"=\"x\"\n[HKEY_CURRENT_USER\\Software\\Eagle\\5.11]\n");
    // Closing flushes QFile's buffer; the store could otherwise read a file that is still empty.
    f.close();
    R::Value v;
    ASSERT_EQ(R::readValue(R::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\EAGLE"), QStringLiteral("bin"), v), 0);
    EXPECT_EQ(v.data, QByteArray("\x01\x02\x03", 3));
    QStringList names;
    // Software has no section of its own in the file and is known only as part of longer paths,
    // yet it can be listed. Only direct children are returned, so Eagle appears once and 5.11 does
    // not appear here.
    ASSERT_EQ(R::enumKeys(R::HKEY_CURRENT_USER, QStringLiteral("Software"), names), 0);
    EXPECT_EQ(names, QStringList{QStringLiteral("Eagle")});
    ASSERT_EQ(R::enumKeys(R::HKEY_CURRENT_USER, QStringLiteral("Software\\Eagle"), names), 0);
    EXPECT_EQ(names, QStringList{QStringLiteral("5.11")});
    ASSERT_EQ(R::enumValues(R::HKEY_CURRENT_USER, QStringLiteral("Software\\Eagle"), names), 0);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Bin"), QStringLiteral("Name")}));
}

TEST_F(RegistryStoreTest, NamesKeepTheirSpellingAndAreFoundInAnyCase)
{
    ASSERT_EQ(R::createKey(R::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Kiv")), 0);
    ASSERT_EQ(R::createKey(R::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\KIV\\Sub")), 0);
    ASSERT_EQ(R::writeValue(R::HKEY_LOCAL_MACHINE, QStringLiteral("software\\kiv"), QStringLiteral("Name"), R::dwordValue(1)), 0);
    // NAME finds the value already stored as Name and replaces its data; the spelling of the first
    // write stays.
    ASSERT_EQ(R::writeValue(R::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Kiv"), QStringLiteral("NAME"), R::dwordValue(2)), 0);
    QStringList names;
    R::enumValues(R::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Kiv"), names);
    EXPECT_EQ(names, QStringList{QStringLiteral("Name")}) << "one value, first spelling";
    // An empty path stands for the root itself.
    R::enumKeys(R::HKEY_LOCAL_MACHINE, QString(), names);
    EXPECT_EQ(names, QStringList{QStringLiteral("Software")});
    R::enumKeys(R::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Kiv"), names);
    EXPECT_EQ(names, QStringList{QStringLiteral("Sub")});
}

TEST_F(RegistryStoreTest, MissingThingsAndRefusals)
{
    R::Value v;
    EXPECT_EQ(R::readValue(R::HKEY_LOCAL_MACHINE, key, QStringLiteral("Net1"), v), R::kFileNotFound);
    EXPECT_EQ(R::keyExists(R::HKEY_LOCAL_MACHINE, key), R::kFileNotFound);
    EXPECT_EQ(R::writeValue(R::HKEY_LOCAL_MACHINE, key, QStringLiteral("Net1"), R::dwordValue(1)), R::kFileNotFound)
        << "a write opens, it does not create";
    // An unknown root number has its own code, so callers can tell it from a key that is merely
    // absent.
    EXPECT_EQ(R::keyExists(0x1234, key), R::kInvalidHandle);
    ASSERT_EQ(R::createKey(R::HKEY_LOCAL_MACHINE, key), 0);
    EXPECT_EQ(R::deleteKey(R::HKEY_LOCAL_MACHINE, QStringLiteral("System")), R::kAccessDenied) << "has subkeys";
    // Deleting the leaf removes just that key; its parents stay, as the last check shows.
    EXPECT_EQ(R::deleteKey(R::HKEY_LOCAL_MACHINE, key), 0);
    EXPECT_EQ(R::keyExists(R::HKEY_LOCAL_MACHINE, key), R::kFileNotFound);
    EXPECT_EQ(R::keyExists(R::HKEY_LOCAL_MACHINE, QStringLiteral("System\\CurrentControlSet")), 0);
}

TEST_F(RegistryStoreTest, ReadOnlyFileRefusesWritesAndKeepsItsContent)
{
    ASSERT_EQ(R::createKey(R::HKEY_LOCAL_MACHINE, key), 0);
    ASSERT_EQ(R::writeValue(R::HKEY_LOCAL_MACHINE, key, QStringLiteral("Net1"), R::textValue("CAN1,1,0x031C")), 0);
    // Comparing the whole file also catches a refused write that truncated or reordered it.
    const QByteArray before = fileBytes();
    QFile::setPermissions(R::filePath(R::HKEY_LOCAL_MACHINE), QFile::ReadOwner);
    EXPECT_EQ(R::writeValue(R::HKEY_LOCAL_MACHINE, key, QStringLiteral("Net1"), R::textValue("x")), R::kAccessDenied);
    EXPECT_EQ(R::createKey(R::HKEY_LOCAL_MACHINE, QStringLiteral("Other")), R::kAccessDenied);
    QFile::setPermissions(R::filePath(R::HKEY_LOCAL_MACHINE), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(fileBytes(), before);
    R::Value v;
    EXPECT_EQ(R::readValue(R::HKEY_LOCAL_MACHINE, key, QStringLiteral("Net1"), v), 0);
}

TEST_F(RegistryStoreTest, AFileOfAnotherFormatIsNeverOverwritten)
{
    QFile f(R::filePath(R::HKEY_LOCAL_MACHINE));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Without the registry header line the store must take the file for foreign and refuse, even
    // though it holds no key that could clash.
    f.write("[General]\nkey=value\n");
    f.close();
    EXPECT_EQ(R::createKey(R::HKEY_LOCAL_MACHINE, key), R::kAccessDenied);
    EXPECT_EQ(fileBytes(), QByteArray("[General]\nkey=value\n"));
}

TEST_F(RegistryStoreTest, RootFilesAreSeparate)
{
    ASSERT_EQ(R::createKey(R::HKEY_CURRENT_USER, QStringLiteral("A")), 0);
    EXPECT_EQ(R::keyExists(R::HKEY_LOCAL_MACHINE, QStringLiteral("A")), R::kFileNotFound);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("HKEY_CURRENT_USER.reg"))));
}

TEST(Md5Digest, MatchesTheReferenceVectors)
{
    // The lengths matter as well as the texts. With 62 bytes there is no room left in the 64-byte
    // block for the padding and the length field, so a second block is needed; 80 bytes fill more
    // than one block with data alone.
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [in, hex] : vectors)
        EXPECT_EQ(kiv::digest::md5(QByteArray(in)).toHex(), QByteArray(hex)) << in;
}
