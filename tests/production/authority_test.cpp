// The rights matrix and what it makes of the production window's controls, row by row,
// with the lock flags, the programming box, the scanner and the label printer.
#include "production/login/authority.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kiv::production::authority;

namespace {

// Parses the built-in text with the code under test and returns the matrix. m starts all false, so
// the EXPECT is what tells a failed parse from a matrix without rights.
Matrix builtIn()
{
    Matrix m{};
    QString err;
    EXPECT_EQ(Init_Authority_Matrix(builtInMatrixText(), m, err), 0) << err.toStdString();
    return m;
}

TEST(Authority, TheBuiltInTextGivesTheMatrix)
{
    const Matrix m = builtIn();
    // One string per level 0 to 4, one character per element, both counted from 0: level 1 has the
    // elements 0, 12 and 13. Written out here so that a change in the built-in text shows up.
    const char* rows[5] = {"000001100000000", "100000000000110", "100000001000111", "100001101000111",
                           "111111111111111"};
    for (int l = 0; l < 5; ++l)
        for (int e = 0; e < 15; ++e)
            EXPECT_EQ(m[size_t(l)][size_t(e)], rows[l][e] == '1') << l << "," << e;
    EXPECT_TRUE(builtInMatrixText().startsWith("0,  0,  0"));
}

TEST(Authority, BadMatrixTextsAreRefused)
{
    struct Case {
        QString text;
        const char* error;
    };
    // 74 values are four rows of 15 and a rest of 14, so the column check refuses them. 90 values
    // make six full rows, pass that check and fail the row count, which wants 75.
    QStringList v74;
    for (int i = 0; i < 74; ++i)
        v74 << "1";
    QStringList v90;
    for (int i = 0; i < 90; ++i)
        v90 << "1";
    QStringList bad = v74;
    // Brings the list to 75 values, the right count, so the value itself is what fails. Index 20
    // gives 20 / 15 = 1, row 1 counted from 0.
    bad.insert(20, " x ");
    QStringList spaced = v74;
    spaced << " 7  ";
    const Case cases[] = {
        {v74.join(","), "Fehler bei den Spalten: Rest=14"},
        {v90.join(","), "Fehler bei den Zeilen: Ist=90, Soll=75"},
        {bad.join(","), "Fehler der User-Elemente beim Index 20 in der Zeile 1"},
    };
    for (const Case& c : cases) {
        Matrix m{};
        QString err;
        EXPECT_EQ(Init_Authority_Matrix(c.text, m, err), 5);
        EXPECT_EQ(err, QString::fromLatin1(c.error));
    }
    Matrix m{};
    QString err;
    EXPECT_EQ(Init_Authority_Matrix(spaced.join(","), m, err), 0) << "blanks around a digit, any non-zero is true";
    EXPECT_TRUE(m[4][14]);
}

// at() throws for a control missing from the map and value() for a state that was left unset, so
// neither can pass for false.
bool enabled(const std::map<QString, ControlState>& s, const char* n) { return s.at(QString::fromLatin1(n)).enabled.value(); }
bool visible(const std::map<QString, ControlState>& s, const char* n) { return s.at(QString::fromLatin1(n)).visible.value(); }

TEST(Authority, EveryLevelGetsItsRow)
{
    const Matrix m = builtIn();
    // scanner, order, OK, modes, article list, editing, logging, BG check, relay (3), start, AE, logout
    struct Row {
        int level;
        bool scanner, order, ok, otherMode, mode, list, edit, logOff, bgCheck, relay, prog, ae, logoutLong;
    };
    // Level 7 lies outside the five rows of the matrix and must get nothing.
    const Row rows[] = {
        {0, false, false, false, false, false, true, true, false, false, false, false, false, false},
        {1, true, false, false, false, false, false, false, false, false, false, true, true, false},
        {2, true, false, false, false, false, false, false, false, true, false, true, true, true},
        {3, true, false, false, false, false, true, true, false, true, false, true, true, true},
        {4, true, true, true, true, true, true, true, true, true, true, true, true, true},
        {7, false, false, false, false, false, false, false, false, false, false, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        Inputs in;
        in.level = r.level;
        // Scanner ports and programming box are both present, so no missing device narrows the
        // result and the matrix row decides.
        in.scannerPorts = true;
        in.progBoxInUse = true;
        const auto s = authorityStates(m, in);
        EXPECT_EQ(enabled(s, "chScanner"), r.scanner);
        EXPECT_EQ(enabled(s, "cbAuftragNr"), r.order);
        EXPECT_EQ(enabled(s, "cdOK"), r.ok);
        EXPECT_EQ(enabled(s, "opProgMode_1"), r.otherMode);
        EXPECT_EQ(enabled(s, "opProgMode_0"), r.mode);
        EXPECT_EQ(enabled(s, "cbVerkaufsartikel"), r.list);
        for (const char* n : {"cdBearbeiten", "chFilter", "cdFilter", "chFilterCANopen", "chFilterCase", "tbFilter"})
            EXPECT_EQ(enabled(s, n), r.edit) << n;
        EXPECT_EQ(visible(s, "chLogOFF"), r.logOff);
        EXPECT_EQ(visible(s, "chScanBGCheck"), r.bgCheck);
        for (const char* n : {"cdRelaisMatrixON", "cdRelaisMatrixOFF", "chRelaisMatrixHWBL"})
            EXPECT_EQ(visible(s, n), r.relay) << n;
        EXPECT_EQ(enabled(s, "cbProg"), r.prog);
        EXPECT_EQ(enabled(s, "cdAEAuftrag"), r.ae);
        EXPECT_EQ(visible(s, "chLogoutLong"), r.logoutLong);
    }
}

TEST(Authority, LocksBoxAndDevicesNarrowEveryLevel)
{
    const Matrix m = builtIn();
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE(level);
        Inputs in;
        in.level = level;
        in.scannerPorts = true;
        // a run: everything locked but the start button where the level has it
        in.lockAll = true;
        auto s = authorityStates(m, in);
        // States that leave enabled unset are passed over, since a control may carry just a
        // visibility.
        for (const auto& [name, st] : s)
            if (st.enabled && name != "cbProg")
                EXPECT_FALSE(*st.enabled) << name.toStdString();
        // lockAll spares the start button, which still follows element 12 of the matrix: off for
        // level 0, on from level 1. lockProg then takes it away as well.
        EXPECT_EQ(enabled(s, "cbProg"), level >= 1);
        in.lockProg = true;
        EXPECT_FALSE(enabled(authorityStates(m, in), "cbProg"));
        // no programming box: the relay controls hidden, MASTER included
        in = Inputs{};
        // The reset dropped the level together with both locks, so it is set again; from here the
        // missing devices are tested without a lock.
        in.level = level;
        s = authorityStates(m, in);
        for (const char* n : {"cdRelaisMatrixON", "cdRelaisMatrixOFF", "chRelaisMatrixHWBL"})
            EXPECT_FALSE(visible(s, n)) << n;
        EXPECT_FALSE(enabled(s, "chScanner")) << "no port listed";
        // the scanner on: its port list and refresh disabled
        in.scannerOn = true;
        s = authorityStates(m, in);
        EXPECT_FALSE(enabled(s, "cbCOMScanner"));
        EXPECT_FALSE(enabled(s, "cdRefreshCOM"));
        // outside FA mode the printer controls are off except the three of a printer that is on
        in.printerOn = true;
        s = authorityStates(m, in);
        EXPECT_FALSE(enabled(s, "chDrucker"));
        EXPECT_FALSE(enabled(s, "tbPrinter"));
        // Both are on even at level 0, so they follow the printer and not the rights matrix.
        EXPECT_TRUE(enabled(s, "cdShoot"));
        EXPECT_TRUE(enabled(s, "cdPrintRepeat"));
    }
}

TEST(Authority, TheSelectedModeFollowsElementFour)
{
    const Matrix m = [] {
        Matrix x{};
        QString err;
        QStringList v;
        // Position 63 = 4 * 15 + 3 is element 3 of level 4 and the single 0 among the 75 values.
        // With mode 1 selected, opProgMode_0 reads that 0, while opProgMode_1 reads element 4,
        // which is 1.
        for (int i = 0; i < 75; ++i)
            v << ((i / 15 == 4 && i % 15 == 3) ? "0" : "1");
        Init_Authority_Matrix(v.join(","), x, err);
        return x;
    }();
    Inputs in;
    in.level = 4;
    in.selectedMode = 1;
    const auto s = authorityStates(m, in);
    EXPECT_FALSE(enabled(s, "opProgMode_0")) << "the option not selected follows element 3";
    EXPECT_TRUE(enabled(s, "opProgMode_1"));
}

} // namespace
