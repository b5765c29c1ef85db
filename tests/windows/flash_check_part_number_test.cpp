// The part number check before flashing: the password the user gives, and the S0 check
// update of the S19 file that the program binds when the user ticks it.
#include "tests/flasher/flash_check_fixture.h"

#include "graph/s0_check_update.h"

#include <memory>
#include <vector>

// Flashes a module with part number T100 from a file that lists only T200 and T300, which makes
// the check ask the user. Each case scripts the answers, runs the download and compares result,
// log and questions. Only the right password lets the flashing go on, and only the ticked box
// leads to the S0 check update, which is replaced here by a recorder.
TEST_F(FlashCheck, PartNumberNeedsThePassword)
{
    struct Case { int button; std::optional<QString> password; bool checked; bool flashes; const char* line; };
    // Pressing button 2 and cancelling the password input end alike. The fourth row adds one digit
    // to the accepted password, so a matching beginning is not enough.
    const Case cases[] = {
        {2, std::nullopt, false, false, " MCU : Benutzerabbruch"},
        {1, std::nullopt, false, false, " MCU : Benutzerabbruch"},
        {1, QStringLiteral("0000"), false, false, " MCU : Passwort falsch"},
        {1, QStringLiteral("74180"), false, false, " MCU : Passwort falsch"},
        {1, QStringLiteral("7418"), false, true, " MCU : Fertig->Download => OK"},
        {1, QStringLiteral("7418"), true, true, " Check Teilenummer T100 Done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.value_or("(cancelled)").toStdString());
        Answers a;
        a.custom = c.button;
        a.password = c.password;
        a.checked = c.checked;
        begin({}, a);
        struct S0CheckCall {
            QString path, partNumber, hwVersion;
        };
        // The lambda stays in a global binding after this round ends, so it shares ownership of
        // the list; a reference to a local would dangle.
        auto recorded = std::make_shared<std::vector<S0CheckCall>>();
        kiv::graph::updateS0CheckImpl() = [recorded](const QString& p, const QString& t, const QString& hw) {
            recorded->push_back({p, t, hw});
            return int16_t(0);
        };
        fb->s0Tnr = {"T200", "T300"};
        run();
        EXPECT_EQ(gDownloadResult, c.flashes ? 1 : 0) << fb->log().toStdString();
        EXPECT_EQ(flashed(), c.flashes);
        EXPECT_TRUE(logs(c.line)) << fb->log().toStdString();
        if (!c.flashes)
            EXPECT_TRUE(logs(" MCU : Flashvorgang abgebrochen"));
        if (c.password)
            EXPECT_FALSE(fb->log().contains(*c.password)) << "the password is never logged";
        EXPECT_TRUE(asked().contains(QStringLiteral("Teilenummer des Moduls: T100")));
        EXPECT_TRUE(asked().contains(QStringLiteral("T200, T300")));
        if (c.password && *c.password != QStringLiteral("7418"))
            EXPECT_TRUE(asked().contains(QStringLiteral("Passwort falsch, s19-Datei wird nicht geflasht")));
        const std::vector<S0CheckCall>& calls = *recorded;
        EXPECT_EQ(calls.size(), c.checked ? 1u : 0u);
        // A failed EXPECT does not end the test, so the empty check keeps calls[0] from reading
        // past an empty list.
        if (c.checked && !calls.empty()) {
            EXPECT_EQ(calls[0].partNumber, QStringLiteral("T100"));
            EXPECT_EQ(calls[0].hwVersion, QStringLiteral("B"));
        }
        // Cleans up between rounds by hand; the framework calls it once more after the last one,
        // so it has to bear a second call.
        TearDown();
    }
}
