// The fixed-pitch family of log and trace panes, whatever fonts the machine has.
#include "shell/dialogs/fixed_font.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

// Asks the font helpers for families that may be present, missing or not fixed pitch, and checks
// that the answer is fixed pitch. The first test looks at properties only and so fits any set of
// fonts, while the second needs DejaVu Sans Mono installed.
TEST(FixedPitchFont, TheChosenFamilyIsFixedPitchAndShownAsSuch)
{
    for (const QString& wanted : {QStringLiteral("Courier New"), QString(), QStringLiteral("Noto Sans Mono"),
                                  QStringLiteral("No Such Family")}) {
        SCOPED_TRACE(wanted.toStdString());
        const QString family = kiv::dialogs::fixedPitchFamily(wanted);
        ASSERT_FALSE(family.isEmpty());
        EXPECT_TRUE(QFontDatabase::isFixedPitch(family)) << family.toStdString();
        // QFontInfo describes the font really used, which can differ from the requested one when
        // the system substitutes another.
        const QFontInfo shown(kiv::dialogs::fixedPitchFont(wanted, 9));
        EXPECT_TRUE(shown.fixedPitch()) << shown.family().toStdString();
        EXPECT_EQ(kiv::dialogs::fixedPitchFamily(wanted), family) << "chosen once";
    }
}

TEST(FixedPitchFont, AFixedPitchFamilyThatIsThereIsKept)
{
    ASSERT_TRUE(QFontDatabase::hasFamily("DejaVu Sans Mono")) << "fonts-dejavu-core is a set-up package";
    EXPECT_EQ(kiv::dialogs::fixedPitchFamily("DejaVu Sans Mono"), "DejaVu Sans Mono");
    EXPECT_EQ(kiv::dialogs::fixedPitchFamily("DejaVu Sans"), "DejaVu Sans Mono") << "not fixed pitch";
}
