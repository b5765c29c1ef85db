// Qt's own texts (standard buttons, the file dialog) follow the language of the run.
#include "shell/texts/lng.h"
#include "shell/texts/qt_translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

// Installs Qt's translations directly by language number, then through LNG_Init, and reads the
// effect back with translate. Installed translations belong to the application and outlive a call,
// so each test ends with language 2, which has to take the German ones away again.
TEST(QtTranslations, GermanRunTranslatesQtsOwnTextsAndEnglishLeavesThem)
{
    ASSERT_TRUE(QDir(kiv::texts::qtTranslationsFolder()).exists("qtbase_de.qm"))
        << "qt6-translations-l10n is a set-up package: " << kiv::texts::qtTranslationsFolder().toStdString();
    ASSERT_TRUE(kiv::texts::installQtTranslations(1));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Abbrechen"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("File &name:"));
    ASSERT_TRUE(kiv::texts::installQtTranslations(2));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

TEST(QtTranslations, TheLanguageOfTheCommandLineInstallsThem)
{
    kiv::texts::resetLanguage();
    kiv::texts::setCommandLine("/LNGID 1");
    LNG_Init();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Abbrechen"));
    kiv::texts::setCommandLine("/LNGID 2");
    // No resetLanguage in between: a repeated LNG_Init has to read the new line and replace what
    // the first call installed.
    LNG_Init();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    kiv::texts::resetLanguage();
}
