// Protected secret texts under a per-user key file.
#include "platform/protect/protect.h"
#include "tests/common/test_paths.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kiv::protect;

// Checks that a secret text can be protected and recovered with the key in the current key file,
// and is refused with damaged input or a wrong key. The key path is state shared by all calls, so
// the fixture points it into a scratch folder first and clears it afterwards.
class ProtectTest : public ::testing::Test {
protected:
    void SetUp() override { setKeyFilePath(dir.file("cfg/protect.key")); }
    void TearDown() override { setKeyFilePath({}); }
    kivtest::ScratchDir dir;
};

TEST_F(ProtectTest, RoundTripUnderAnOwnerOnlyKey)
{
    for (const QString& plain : {QStringLiteral("s3cret"), QString::fromUtf8("Päßwörd ;=\" x"), QString(200, QLatin1Char('a'))}) {
        const auto prot = protectText(plain);
        ASSERT_TRUE(prot.has_value());
        EXPECT_TRUE(isProtected(*prot));
        EXPECT_FALSE(prot->contains(plain));
        // value_or turns a refusal into a plain mismatch, where dereferencing an empty optional
        // would be undefined.
        EXPECT_EQ(unprotectText(*prot).value_or("<none>"), plain);
        EXPECT_NE(*prot, *protectText(plain)); // a fresh nonce each time
    }
    // No line of the test writes this file; it comes into being through the protectText calls
    // above.
    const QFileInfo key(dir.file("cfg/protect.key"));
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(key.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                   | QFileDevice::WriteOther), QFileDevice::Permissions());
    EXPECT_EQ(protectText(QString()).value_or("<none>"), "");
}

TEST_F(ProtectTest, DamagedOrForeignTextsAreRefused)
{
    const QString prot = *protectText("pw");
    QString damaged = prot;
    // Choosing B when the character is already A makes sure that the text really changes.
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_FALSE(unprotectText(damaged).has_value());
    EXPECT_FALSE(unprotectText("enc1:").has_value());
    EXPECT_FALSE(unprotectText("enc1:!!!").has_value());
    EXPECT_FALSE(unprotectText("plain").has_value());
    setKeyFilePath(dir.file("other/protect.key")); // another user's key
    EXPECT_FALSE(unprotectText(prot).has_value());
    QFile bad(dir.file("bad.key"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Five bytes cannot be a key of 32, and protectText must refuse it.
    bad.write("short");
    bad.close();
    setKeyFilePath(dir.file("bad.key"));
    EXPECT_FALSE(protectText("pw").has_value());
}
