// Label printer lines of a label type from the test-system store: the label variables,
// their values, and the expansion of the stored lines with variable references, formats and
// fill characters.
#pragma once

#include "platform/state/global_list.h"

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// One label variable.
struct LABEL_KENNER_STR {
    int32_t L_Var_Kenner = 0;
    QString L_Var_Beschreibung;  // the variable's name
    QString Wert;                // its current value; empty until set

    bool operator==(const LABEL_KENNER_STR&) const = default;
};
// nullopt: not loaded yet.
using LabelKennerTable = std::optional<std::vector<LABEL_KENNER_STR>>;

#define KIV_LABEL_GLOBALS(X) X(LabelKennerTable, gLabelKenner) /* the label variables, ascending by number */

KIV_DECLARE_GLOBALS(KIV_LABEL_GLOBALS)

// (Re)loads gLabelKenner, every value empty. 0 done, 3 not done.
int16_t DB_ADO_Probatix_Init_Label_Kenner();
// Sets the value of the first variable of that name (exact). 0 done, else 3 with errText.
int16_t DB_ADO_Probatix_Set_Label_Kenner(const QString& name, const QString& value, QString& errText);
// The finished printer lines of a label type for a part number, each ending CR LF. 0 done,
// 3 failed, 5 nested bracket error; errText tells why. Check mode accepts missing values.
int16_t DB_ADO_Probatix_Read_Label_Def(int32_t labelType, const QString& partNumber, std::vector<QString>& lines,
                                       QString& errText, bool checkMode);

namespace kiv::factorydb::operators {
struct LabelContext;
}
// The value step of the expansion on the loaded label tables (the context stands for the
// caller's connection): the variable and format of number, the fill, the incoming value.
int16_t DB_ADO_Probatix_Read_Label_Var_Kenner(const kiv::factorydb::operators::LabelContext& ctx, double number,
                                              const QString& op, int32_t multiplier, const QString& kenner,
                                              QString& incoming, QString& result, QString& errText);

namespace kiv::factorydb::operators {

void resetLabelGlobals();

// The label tables of one label type, in memory.
struct LabelSnapshot {
    struct Line {
        QString commands;   // L_Commands
        QString varKenner;  // L_Var_Kenner as text ("" = none)
    };
    struct Ref {
        double kenner = 0;  // L_Var_Kenner
        QString tnrn;
        QString text;
    };
    struct Format {
        double key = 0;
        QString pattern;  // L_Var_Beschreibung
    };
    std::vector<Line> lines;    // DruckerTyp 1, in L_Reihenfolge order
    std::vector<Ref> refs;      // in Index order
    std::vector<Format> formats;
};

// Where an expansion runs: the snapshot, the variables, the label type and the locale.
struct LabelContext {
    const LabelSnapshot& snapshot;
    const std::vector<LABEL_KENNER_STR>& variables;
    QString type;          // the label type as text, for the error texts
    QString partNumber;
    bool checkMode = false;
    QLocale locale;
};

// A reference's number: "KN" + this text must be canonical ("-"?, whole part without leading
// zeros, fraction without trailing zeros, "." as the point).
std::optional<double> canonicalNumber(const QString& text);
// A number as the error texts write it.
QString numberText(double n);

// The value step for number n: the variable (whole part; 0 = incoming) and format
// (fraction), with the fill operator ("*" left, "/" right, "" none) and multiplier.
int16_t valueStep(const LabelContext& ctx, double n, const QString& op, int32_t multiplier, const QString& kenner,
                  QString& incoming, QString& result, QString& errText);
// The evaluation of one group's content.
int16_t evaluateGroup(const LabelContext& ctx, const QString& content, const QString& kenner, const QString& whole,
                      QString& incoming, QString& errText);
// The bracket walk over a variable text, in place.
int16_t expandText(const LabelContext& ctx, QString& text, const QString& kenner, QString& errText);
// Every line of the snapshot.
int16_t expandLines(const LabelContext& ctx, std::vector<QString>& lines, QString& errText);

} // namespace kiv::factorydb::operators

namespace kiv::factorydb::operators {
// The locale label values are formatted in (the system's unless set; nullopt restores it).
void setLabelLocale(std::optional<QLocale> locale);
QLocale labelLocale();
}
