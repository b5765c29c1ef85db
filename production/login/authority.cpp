/*
 * Turns a user level and the current station state into enabled and visible flags per control
 * name. The rights come from a comma-separated text that is parsed into a matrix of 5 levels by 15
 * elements. The state function then combines a right with conditions such as the scanner, the
 * printer or a general lock, and changes no controls itself.
 */
#include "production/login/authority.h"

#include <QStringList>

namespace kiv::production::authority {

// Built once and in the same text form that Init_Authority_Matrix reads; the spaces after the
// commas are trimmed there.
const QString& builtInMatrixText()
{
    static const QString t = [] {
        const char* rows[5] = {"000001100000000", "100000000000110", "100000001000111", "100001101000111",
                               "111111111111111"};
        QStringList v;
        for (const char* r : rows)
            for (int i = 0; i < 15; ++i)
                v << QString(QLatin1Char(r[i]));
        return v.join(QStringLiteral(",  "));
    }();
    return t;
}

// The caller's matrix is replaced only after all 75 values have parsed, so a failure leaves the
// old rights in force. An empty text splits into one empty element and is rejected with remainder
// 1.
int16_t Init_Authority_Matrix(const QString& text, Matrix& matrix, QString& error)
{
    const QStringList v = text.split(QLatin1Char(','));
    const int n = int(v.size());
    if (n % 15 != 0) {
        error = QStringLiteral("Fehler bei den Spalten: Rest=") + QString::number(n % 15);
        return 5;
    }
    if (n != 75) {
        error = QStringLiteral("Fehler bei den Zeilen: Ist=") + QString::number(n) + QStringLiteral(", Soll=75");
        return 5;
    }
    Matrix m{};
    for (int i = 0; i < 75; ++i) {
        bool ok = false;
        const double x = v[i].trimmed().toDouble(&ok);
        if (!ok) {
            error = QStringLiteral("Fehler der User-Elemente beim Index ") + QString::number(i) +
                    QStringLiteral(" in der Zeile ") + QString::number(i / 15);
            return 5;
        }
        // Values are stored row by row: index 32 is level 2, element 2. Any nonzero number grants
        // the right, including -1.
        m[size_t(i / 15)][size_t(i % 15)] = x != 0;
    }
    matrix = m;
    error.clear();
    return 0;
}

std::map<QString, ControlState> authorityStates(const Matrix& matrix, const Inputs& in)
{
    // A level outside 0 to 4 has no rights. The range test must come first, because it keeps the
    // matrix from being indexed out of bounds.
    auto M = [&](int e) { return in.level >= 0 && in.level <= 4 && matrix[size_t(in.level)][size_t(e)]; };
    const bool free = !in.lockAll;
    std::map<QString, ControlState> s;
    // Each helper creates the entry if needed and sets one flag; the other keeps its ControlState
    // default unless it is set separately.
    auto en = [&](const char* name, bool on) { s[QString::fromLatin1(name)].enabled = on; };
    auto vis = [&](const char* name, bool on) { s[QString::fromLatin1(name)].visible = on; };

    en("chScanner", in.scannerPorts && M(0) && free);
    en("cbCOMScanner", !in.scannerOn && free);
    en("cdRefreshCOM", !in.scannerOn && free);
    en("chDrucker", in.faMode && free);
    en("cbCOMDrucker", in.faMode && !in.printerOn && free);
    for (const char* n : {"cdShoot", "tbLabelCount", "cdPrintRepeat"})
        en(n, in.printerOn && free);
    for (const char* n : {"opPrinter_0", "opPrinter_1", "tbPrinter", "cdPrinterSettings"})
        en(n, in.faMode && !in.printerOn && free);
    en("cbAuftragNr", M(1) && free);
    en("cdOK", M(2) && free);
    // element 3 is the option not selected, element 4 the selected one
    en(in.selectedMode == 0 ? "opProgMode_1" : "opProgMode_0", M(3) && free);
    en(in.selectedMode == 0 ? "opProgMode_0" : "opProgMode_1", M(4) && free);
    en("cbVerkaufsartikel", M(5) && free);
    for (const char* n : {"cdBearbeiten", "chFilter", "cdFilter", "chFilterCANopen", "chFilterCase", "tbFilter"})
        en(n, M(6) && free);
    // For these controls the right decides visibility, while the lock only disables them, so they
    // don't vanish when it is set.
    vis("chLogOFF", M(7));
    vis("chScanBGCheck", M(8));
    en("chLogOFF", free);
    en("chScanBGCheck", free);
    vis("cdRelaisMatrixON", in.progBoxInUse && M(9));
    vis("cdRelaisMatrixOFF", in.progBoxInUse && M(10));
    vis("chRelaisMatrixHWBL", in.progBoxInUse && M(11));
    for (const char* n : {"cdRelaisMatrixON", "cdRelaisMatrixOFF", "chRelaisMatrixHWBL", "chCANAktiv", "chProgBox",
                          "cdBilder"})
        en(n, free);
    // This control follows lockProg instead of lockAll, so it can stay usable while the others are
    // locked.
    en("cbProg", M(12) && !in.lockProg);
    en("cdAEAuftrag", M(13) && free);
    vis("chLogoutLong", M(14));
    en("chLogoutLong", free);
    return s;
}

} // namespace kiv::production::authority
