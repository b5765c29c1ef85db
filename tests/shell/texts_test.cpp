// The text table: lookups by id in both languages.
#include "shell/texts/lng.h"

#include <gtest/gtest.h>

using kiv::texts::textFor;

TEST(TextTable, EqualGermanTextsKeepTheirOwnEnglish)
{
    EXPECT_EQ(textFor(19, 1), "Die Datei ");
    EXPECT_EQ(textFor(19, 2), "The file ");
    EXPECT_EQ(textFor(973, 1), "Die Datei ");
    EXPECT_EQ(textFor(973, 2), "File ");
    EXPECT_EQ(textFor(17, 1), QString::fromUtf8("Öffnen der "));
    EXPECT_EQ(textFor(35, 2), " NO PRDUCTS IN \\DATA FOUND");
}

TEST(TextTable, IdsWithoutTextAreEmpty)
{
    for (int id : {16, 47, 146, 3132, -1, 0})
        for (int lng : {1, 2})
            EXPECT_TRUE(textFor(id, lng).isEmpty()) << id;
}
