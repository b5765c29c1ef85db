// The login rules without a window: badge scans, the login decision, the duration text,
// the name search and the one-shot token of the automatic re-login.
#include "platform/protect/protect.h"
#include "production/login/login_rules.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiv::production::login;

namespace {

// Checks the login rules as plain functions, mostly with tables of inputs and expected results.
// Operators are built in memory by op, and the decision and the searches work on the list they are
// handed, so no store or window is needed. The token tests share a fixture that puts the key file
// and the token file into a temporary directory. They write a token first and then try to take it,
// because taking uses the file up.
struct BadgeCase {
    const char* name;
    const char* buffer;
    bool valid;
    const char* id;
    const char* text;
};

TEST(LoginRules, BadgeScans)
{
    // The shortest accepted scan has 9 characters with the CR counted: "@! 07 !@" and CR make 9,
    // "@! 7 !@" and CR only 8. Of several scans in one buffer the last decides, so a badge
    // followed by an order number is no badge.
    const BadgeCase cases[] = {
        {"framed", "@! 007 !@\r", true, "007", "@! 007 !@"},
        {"withoutBlanks", "@!007!@\r", false, "", "@!007!@"},
        {"eightCharacters", "@! 7 !@\r", false, "", "@! 7 !@"},
        {"nineWithCr", "@! 07 !@\r", true, "07", "@! 07 !@"},
        {"nineWithoutCr", "@! 007 !@", true, "007", "@! 007 !@"},
        {"otherTextFirst", "FA261234\r@! 007 !@\r", true, "007", "@! 007 !@"},
        {"badgeThenOther", "@! 007 !@\rFA261234\r", false, "", "FA261234"},
        {"upperCasedIdKept", "@! ABC !@\r", true, "ABC", "@! ABC !@"},
        {"innerCrsLeaveNothing", "@!  !@\r\r\r", false, "", ""},
        {"empty", "", false, "", ""},
    };
    for (const BadgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BadgeScan b = parseBadge(QString::fromLatin1(c.buffer));
        EXPECT_EQ(b.valid, c.valid);
        EXPECT_EQ(b.id, QString::fromLatin1(c.id));
        EXPECT_EQ(b.text, QString::fromLatin1(c.text));
    }
}

TEST(LoginRules, DurationText)
{
    EXPECT_EQ(Login_Format_Duration(0), "0ms");
    EXPECT_EQ(Login_Format_Duration(999), "999ms");
    // The decimal sign follows the system locale, so the expected text is built with it. From 1000
    // ms on the text shows seconds with one decimal: 12345 ms becomes 12, the sign, and 3s.
    const QString sep = QLocale::system().decimalPoint();
    EXPECT_EQ(Login_Format_Duration(1000), "1" + sep + "0s");
    EXPECT_EQ(Login_Format_Duration(12345), "12" + sep + "3s");
}

// Secrets must match in length, case and every character, a trailing blank included. Two empty
// secrets count as equal, so a caller that must refuse an empty password has to test for that
// itself.
TEST(LoginRules, SecretsCompareWholly)
{
    EXPECT_TRUE(sameSecret("Geheim", "Geheim"));
    EXPECT_TRUE(sameSecret("", ""));
    EXPECT_FALSE(sameSecret("geheim", "Geheim"));
    EXPECT_FALSE(sameSecret("Geheim", "Geheim "));
    EXPECT_FALSE(sameSecret("Gehei", "Geheim"));
    EXPECT_FALSE(sameSecret("", "x"));
    EXPECT_FALSE(sameSecret(QString::fromUtf8("Grüße"), "Grusse"));
}

// Each operator gets the first name V, which is why the messages below read "V Meister" and a
// search for "V U" finds Ulrich.
USER_STR op(const char* id, const char* last, int level, const char* pw)
{
    USER_STR u;
    u.UserID = QString::fromLatin1(id);
    u.VorName = QStringLiteral("V");
    u.NachName = QString::fromLatin1(last);
    u.Name = u.VorName + QLatin1Char(' ') + u.NachName;
    u.Berechtigung = int16_t(level);
    u.UserPW = QString::fromLatin1(pw);
    return u;
}

struct DecisionCase {
    const char* name;
    const char* id;
    // False stands for a badge login, where the password is not looked at. True is the manual
    // login.
    bool check;
    const char* password;
    int result;
    const char* message;
};

TEST(LoginRules, LoginDecisions)
{
    // Levels 0 and 5 lie just outside the range 1 to 4 and must be refused although their
    // operators exist.
    const std::vector<USER_STR> users{op("001", "Ulrich", 1, "pw1"), op("007", "Meister", 4, "Geheim"),
                                      op("010", "Null", 0, "x"), op("011", "Fuenf", 5, "x"), op("abc", "Klein", 2, "x")};
    const DecisionCase cases[] = {
        {"badge", "007", false, "", 0, "V Meister wird eingeloggt..."},
        {"rightPassword", "007", true, "Geheim", 0, "V Meister wird eingeloggt..."},
        {"otherCase", "007", true, "geheim", 5, "Passwort ist falsch!"},
        {"masterPhraseRevealsNothing", "007", true, "qorbemtulvingexra", 5, "Passwort ist falsch!"},
        {"levelZero", "010", false, "", 5, "V Null hat keine Berechtigung"},
        {"levelFive", "011", false, "", 5, "V Fuenf hat keine Berechtigung"},
        {"unknown", "008", false, "", 5, "User-ID 008 wurde nicht gefunden."},
        {"upperCasedBadgeMissesLowerId", "ABC", false, "", 5, "User-ID ABC wurde nicht gefunden."},
        {"idNotTrimmed", "007 ", false, "", 5, "User-ID 007  wurde nicht gefunden."},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LoginDecision d = decideLogin(&users, QString::fromLatin1(c.id), c.check, QString::fromLatin1(c.password));
        EXPECT_EQ(d.result, c.result);
        EXPECT_EQ(d.message, QString::fromUtf8(c.message));
        EXPECT_FALSE(d.message.contains("Geheim"));
    }
    // A null list means the operators could not be read. That must be an error with its own
    // message, not an unknown user.
    const LoginDecision none = decideLogin(nullptr, "007", false, "");
    EXPECT_NE(none.result, 0);
    EXPECT_EQ(none.message, "Fehler beim Lesen der Datenbank");
    // The blank record has an empty ID, so an empty ID could match it. The login must still be
    // refused.
    const std::vector<USER_STR> empty{USER_STR{}};
    EXPECT_EQ(decideLogin(&empty, "", false, "").result, 5) << "the empty record of an empty table is nobody";
}

TEST(LoginRules, NameSearchAndWindowsUser)
{
    // The two Krafts show the difference: findByName takes a fragment in any case and returns the
    // first hit, index 1, while windowsUserIndex wants the last name and returns index 2. An empty
    // name matches nobody.
    const std::vector<USER_STR> users{op("001", "Ulrich", 1, ""), op("002", "Kraft", 2, ""), op("003", "Kraft", 3, "")};
    EXPECT_EQ(findByName(users, "kra"), 1);
    EXPECT_EQ(findByName(users, "V U"), 0);
    EXPECT_EQ(findByName(users, "nobody"), -1);
    EXPECT_EQ(windowsUserIndex(users, "kraft"), 2) << "the later of two equal last names";
    EXPECT_EQ(windowsUserIndex(users, "Meier"), -1);
    EXPECT_EQ(windowsUserIndex(users, ""), -1);
}

TEST(LoginRules, LevelNames)
{
    const char* names[] = {"NONE", "USER", "CRAFTER", "DEVELOPER", "MASTER", "N/A"};
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(levelName(i), QString::fromLatin1(names[i]));
    EXPECT_EQ(levelName(-1), "N/A");
}

// Both paths are redirected before a token is written and cleared again afterwards, so the tests
// leave the usual key and token files alone.
class AutoLoginToken : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        kiv::protect::setKeyFilePath(dir.filePath("protect.key"));
        setTokenFilePath(dir.filePath("token"));
    }
    void TearDown() override
    {
        kiv::protect::setKeyFilePath(QString());
        setTokenFilePath(QString());
    }
    QTemporaryDir dir;
    const QDateTime t0{QDate(2026, 3, 17), QTime(7, 30)};
    // The place and time at which the tokens are written. The cases vary one part of it at a time.
    TokenPlace here() const { return {"PC-PROD-7", "bediener", t0}; }
};

TEST_F(AutoLoginToken, OnlyOneFreshTokenOfThisPlaceCounts)
{
    struct Case {
        const char* name;
        const char* id;
        const char* computer;
        const char* user;
        int seconds;
        bool taken;
    };
    // A token lasts 600 seconds inclusive; 601 is too old. A time before the writing is refused as
    // well. IDs match without their leading zeros, so 7 takes the token of 007.
    const Case cases[] = {
        {"same", "007", "PC-PROD-7", "bediener", 60, true},
        {"shortId", "7", "PC-PROD-7", "bediener", 0, true},
        {"tenMinutes", "007", "PC-PROD-7", "bediener", 600, true},
        {"tooOld", "007", "PC-PROD-7", "bediener", 601, false},
        {"otherOperator", "008", "PC-PROD-7", "bediener", 0, false},
        {"otherComputer", "007", "PC-PROD-8", "bediener", 0, false},
        {"otherUser", "007", "PC-PROD-7", "jemand", 0, false},
        {"clockBack", "007", "PC-PROD-7", "bediener", -5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAutoLoginToken("007", here()));
        EXPECT_EQ(takeAutoLoginToken(c.id, {c.computer, c.user, t0.addSecs(c.seconds)}), c.taken);
        // The file must be gone after a refusal too, so a failed attempt cannot be repeated with
        // better values.
        EXPECT_FALSE(QFile::exists(tokenFilePath())) << "one use";
        EXPECT_FALSE(takeAutoLoginToken("007", here())) << "no second use";
    }
}

TEST_F(AutoLoginToken, TheFileHoldsNoPlainIdAndADamagedOneIsRefused)
{
    ASSERT_TRUE(writeAutoLoginToken("007", here()));
    QFile f(tokenFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    f.close();
    EXPECT_FALSE(raw.contains("bediener"));
    EXPECT_FALSE(raw.contains("autologin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Opening for writing has emptied the file, so only this readable token is left. It names the
    // right operator and place, yet must be refused because it is not in protected form.
    f.write("autologin1\n007\nPC-PROD-7\nbediener\n0");
    f.close();
    EXPECT_FALSE(takeAutoLoginToken("007", here())) << "a plain token is not ours";
}

} // namespace
