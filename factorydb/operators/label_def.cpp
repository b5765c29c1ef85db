/*
 * Turns a label type's stored printer commands into finished lines by replacing variable numbers
 * and bracketed groups with values. gLabelKenner holds the variables between calls: it is loaded
 * on first need, values are set by name, and a later read expands against them. A read first
 * copies lines, texts and formats into a snapshot; expandLines walks it, expandText resolves
 * brackets from the inside out, and valueStep fetches and formats each single value. Status 0
 * means success; the first failing line ends the expansion with its status and a message in
 * errText.
 */
#include "factorydb/operators/label_def.h"

#include "factorydb/operators/var_format.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/open_store.h"
#include "factorydb/store/store_reports.h"
#include "factorydb/store/store_spec.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_stores.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

KIV_DEFINE_GLOBALS(KIV_LABEL_GLOBALS)

using namespace kiv::factorydb::store;

namespace kiv::factorydb::operators {
namespace {

const QString kCRLF = QStringLiteral("\r\n");

std::optional<QLocale>& localeOverride()
{
    static std::optional<QLocale> l;
    return l;
}

QString head(const QString& kenner, const QString& type)
{
    return QStringLiteral("Beim Label Kenner ") + kenner + QStringLiteral(" des Labeltyps ") + type;
}

// Format keys are compared as whole ten-thousandths, so 0.1 becomes 1000 despite small differences
// in the double.
int64_t roundKey(double key) { return std::llround(key * 10000.0); }

bool cNumber(const QString& text, double& v)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    v = t.toDouble(&ok);
    return ok && std::isfinite(v);
}

} // namespace

KIV_GLOBALS_RESET(KIV_LABEL_GLOBALS, resetLabelGlobals)

void setLabelLocale(std::optional<QLocale> locale) { localeOverride() = std::move(locale); }
QLocale labelLocale() { return localeOverride().value_or(QLocale()); }

std::optional<double> canonicalNumber(const QString& text)
{
    // Accepts one spelling per number: 12.5 and -3 pass, while 012, 12.50, +3 and "12." do not.
    // Minus zero is sorted out after the conversion.
    static const QRegularExpression rx(QStringLiteral(R"(^-?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?$)"));
    if (!rx.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || (v == 0.0 && text.startsWith(QLatin1Char('-'))))
        return std::nullopt;
    return v;
}

QString numberText(double n)
{
    // Below 1e15 a whole number fits int64_t exactly; other numbers are printed with ten decimals
    // and trimmed, so 0.5 becomes 0.5000000000 and then 0.5.
    if (std::trunc(n) == n && std::fabs(n) < 1e15)
        return QString::number(int64_t(n));
    QString s = QString::number(n, 'f', 10);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

int16_t valueStep(const LabelContext& ctx, double n, const QString& op, int32_t multiplier, const QString& kenner,
                  QString& incoming, QString& result, QString& errText)
{
    // The number carries two keys: 12.5 means variable 12 in format 0.5. Rounding to four decimals
    // removes the error of the subtraction, as 12.1 - 12 gives slightly less than 0.1.
    const double whole = std::trunc(n);
    const double fraction = double(std::llround((n - whole) * 10000.0)) / 10000.0;
    // A variable number starts from its own value; whole part 0 formats what the previous step
    // left in incoming.
    if (whole != 0)
        incoming.clear();
    errText.clear();
    result.clear();
    const LABEL_KENNER_STR* found = nullptr;
    if (whole == 0) {
        // Whole part 0 needs no lookup; the first entry only serves to pass the check below, and
        // its value is not used. With an empty table even this case ends as not found.
        if (!ctx.variables.empty())
            found = &ctx.variables.front();
    } else if (std::fabs(whole) <= double(std::numeric_limits<int32_t>::max())) {
        // The range check above keeps the cast to int32_t defined. Of several entries with the
        // same number the first wins, which after the sorted load is the one with the lowest key.
        for (const LABEL_KENNER_STR& k : ctx.variables)
            if (k.L_Var_Kenner == int32_t(whole)) {
                found = &k;
                break;
            }
    }
    if (!found) {
        errText = QStringLiteral("Der Kenner ") + numberText(n) + QStringLiteral(" wurde nicht gefunden!");
        return 3;
    }
    const QString value = whole != 0 ? found->Wert : incoming;
    if (!ctx.checkMode && value.isEmpty()) {
        errText = head(kenner, ctx.type) + QStringLiteral(" sind keine Daten für den Kenner ") + numberText(whole) +
                  QStringLiteral(" vorhanden!");
        return 3;
    }
    if (fraction <= 0) {
        result = value;
    } else {
        const LabelSnapshot::Format* format = nullptr;
        for (const LabelSnapshot::Format& f : ctx.snapshot.formats)
            if (roundKey(f.key) == roundKey(fraction)) {
                format = &f;
                break;
            }
        if (format) {
            const QString pattern = format->pattern.trimmed();
            if (pattern.contains(QLatin1String("HEX"))) {
                double v = 0;
                // The value is read with the label's locale and rounded to a whole number: 26
                // gives 1A, -26 gives -1A. The limit keeps the conversion within int64_t. The
                // operator and multiplier have no effect on hex output.
                if (labelNumber(value, ctx.locale, v) && std::fabs(v) < 9.2e18) {
                    const int64_t r = int64_t(std::nearbyint(v));
                    result = r < 0 ? QStringLiteral("-") + QString::number(-r, 16).toUpper()
                                   : QString::number(r, 16).toUpper();
                } else {
                    errText = head(kenner, ctx.type) + QStringLiteral(" kann der Wert ") + value +
                              QStringLiteral(" nicht in eine Hex-Zahl gewandelt werden, da es keine gültige Zahl ist!");
                }
            } else {
                result = varFormat(value, pattern, ctx.locale);
                // The pattern's first character is the fill. For a formatted 42, fill 0 and
                // multiplier 5, * gives 00042 and / gives 42000. A longer text is cut: * keeps its
                // right end, / its left.
                const QString fill = pattern.isEmpty() ? QString() : QString(pattern[0]);
                if (op == QLatin1String("*"))
                    result = (fill.repeated(multiplier) + result).right(multiplier);
                else if (op == QLatin1String("/"))
                    result = (result + fill.repeated(multiplier)).left(multiplier);
            }
        }
    }
    if (!result.isEmpty() || ctx.checkMode)
        return 0;
    if (errText.isEmpty())
        errText = head(kenner, ctx.type) + QStringLiteral(" wurde der Formatstring ") + numberText(fraction) +
                  QStringLiteral(" nicht gefunden!");
    return 3;
}

int16_t evaluateGroup(const LabelContext& ctx, const QString& content, const QString& kenner, const QString& whole,
                      QString& incoming, QString& errText)
{
    // Text that does not start with KN is a literal and becomes the group's value unchanged.
    if (!content.startsWith(QLatin1String("KN"))) {
        incoming = content;
        return 0;
    }
    QString c = content;
    // KN12.5*5 splits into number 12.5, operator * and multiplier 5. A / is looked for only when
    // there is no *.
    qsizetype at = c.indexOf(QLatin1Char('*'));
    if (at < 0)
        at = c.indexOf(QLatin1Char('/'));
    QString op;
    int32_t multiplier = 0;
    if (at >= 0) {
        op = c.mid(at, 1);
        double m = 0;
        // the multiplier must be a number a fill width can take
        if (!cNumber(c.mid(at + 1), m) || std::nearbyint(m) < 0 || std::nearbyint(m) > 32767) {
            errText = head(kenner, ctx.type) + QStringLiteral(" ist der Multiplikator nicht numerisch: ") + whole;
            return 3;
        }
        multiplier = int32_t(std::nearbyint(m));
        c = c.left(at);
    }
    // Checked strictly once the operator is cut off, so a blank or a leading zero, as in KN012, is
    // an error.
    const std::optional<double> n = canonicalNumber(c.mid(2));
    if (!n) {
        errText = head(kenner, ctx.type) + QStringLiteral(" enthält der Kenner-Text ungültige Zeichen: ") + whole;
        return 3;
    }
    QString result;
    const int16_t status = DB_ADO_Probatix_Read_Label_Var_Kenner(ctx, *n, op, multiplier, kenner, incoming, result, errText);
    incoming = result;
    return status;
}

int16_t expandText(const LabelContext& ctx, QString& s, const QString& kenner, QString& errText)
{
    // Kept across the groups of one text, so a later (KN0.5) formats the result of the group
    // before it.
    QString incoming;
    int16_t status = 0;
    while (status == 0) {
        // The first closing bracket and the nearest opening one before it form an innermost group.
        // Text without a closing bracket is finished, even if an opening one remains.
        const qsizetype close = s.indexOf(QLatin1Char(')'));
        if (close < 0)
            return 0;
        // The test for close > 0 is needed because lastIndexOf counts a negative start from the
        // end.
        const qsizetype open = close > 0 ? s.lastIndexOf(QLatin1Char('('), close - 1) : -1;
        if (open < 0) {
            errText = head(kenner, ctx.type) + QStringLiteral(" stimmt der Kennerstring mit Klammerauf-zu nicht ganz: ") + s;
            return 3;
        }
        const QString whole = s;
        status = evaluateGroup(ctx, s.mid(open + 1, close - open - 1), kenner, whole, incoming, errText);
        if (status != 0)
            return status;
        qsizetype curOpen = open, curClose = close;
        while (curOpen > 0) {
            const qsizetype encOpen = s.lastIndexOf(QLatin1Char('('), curOpen - 1);
            if (encOpen < 0)
                break;
            // An enclosing group may hold just one inner group: (KN(KN1)(KN2)) ends with status 5,
            // as another opening bracket comes before the enclosing group's closing one.
            const qsizetype encClose = s.indexOf(QLatin1Char(')'), curClose + 1);
            const qsizetype between = s.indexOf(QLatin1Char('('), curClose + 1);
            if (encClose < 0 || (between >= 0 && between < encClose)) {
                errText = head(kenner, ctx.type) +
                          QStringLiteral(" stimmt der verschachtelte Kennerstring mit Klammerauf-zu nicht ganz: ") + whole;
                status = 5;
                break;
            }
            // The inner group is replaced by 0, which makes the outer number refer to incoming: in
            // (KN(KN12).5) the outer content becomes KN0.5 and formats the value of variable 12.
            const QString content = s.mid(encOpen + 1, curOpen - encOpen - 1) + QLatin1Char('0') +
                                    s.mid(curClose + 1, encClose - curClose - 1);
            status = evaluateGroup(ctx, content, kenner, whole, incoming, errText);
            if (status != 0)
                return status;
            curOpen = encOpen;
            curClose = encClose;
        }
        s.replace(curOpen, curClose - curOpen + 1, incoming);
    }
    return status;
}

int16_t expandLines(const LabelContext& ctx, std::vector<QString>& lines, QString& errText)
{
    // Lines after a failure stay empty, and the failing one gets no line end.
    lines.assign(ctx.snapshot.lines.size(), QString());
    for (size_t i = 0; i < ctx.snapshot.lines.size(); ++i) {
        const LabelSnapshot::Line& row = ctx.snapshot.lines[i];
        QString line = row.commands.trimmed();
        const QString k = row.varKenner.trimmed();
        if (k.isEmpty()) {
            lines[i] = line + kCRLF;
            continue;
        }
        double n = 0;
        if (!cNumber(k, n)) {
            reportCaught(QStringLiteral("DB_ADO_Probatix_Read_Label_Def"),
                         QStringLiteral("Type mismatch (L_Var_Kenner: %1)").arg(k), &errText);
            lines[i] = line;
            return 3;
        }
        int16_t status = 0;
        // A negative number names a text with bracketed groups, chosen by part number; other
        // numbers name a value directly, so 3.2 is variable 3 in format 0.2.
        if (std::trunc(n) < 0) {
            QString text, lastTnrn;
            for (const LabelSnapshot::Ref& r : ctx.snapshot.refs) {
                if (std::trunc(r.kenner) != std::trunc(n))
                    continue;
                lastTnrn = r.tnrn;
                // A row without part numbers is the general text and fills in only while none is
                // chosen; a row listing the part number replaces it, the last such row winning.
                // Entries between semicolons must match exactly, blanks included.
                if (r.tnrn.isEmpty()) {
                    if (text.isEmpty())
                        text = r.text;
                } else if (r.tnrn.split(QLatin1Char(';')).contains(ctx.partNumber)) {
                    text = r.text;
                }
            }
            if (text.isEmpty()) {
                errText = QStringLiteral("Label Kenner ") + k + QStringLiteral(" des Labeltyps ") + ctx.type +
                          QStringLiteral(" konnte nicht gefunden werden oder es gibt kein allgemeines Label dafür (zuletzt TNRn=") +
                          lastTnrn + QStringLiteral(")!");
                status = 3;
            } else {
                status = expandText(ctx, text, k, errText);
                line += text;
            }
        } else {
            QString incoming, result;
            status = DB_ADO_Probatix_Read_Label_Var_Kenner(ctx, n, QString(), 0, k, incoming, result, errText);
            line += result;
        }
        if (status != 0) {
            lines[i] = line;
            return status;
        }
        lines[i] = line + kCRLF;
    }
    return 0;
}

} // namespace kiv::factorydb::operators

namespace {

using namespace kiv::factorydb::operators;

const StoreSpec probatixSpec() { return StoreSpec::fromSetting(gProbatixdatenbank_Path); }

} // namespace

int16_t DB_ADO_Probatix_Read_Label_Var_Kenner(const LabelContext& ctx, double number, const QString& op,
                                              int32_t multiplier, const QString& kenner, QString& incoming,
                                              QString& result, QString& errText)
{
    return valueStep(ctx, number, op, multiplier, kenner, incoming, result, errText);
}

int16_t DB_ADO_Probatix_Init_Label_Kenner()
{
    const QString title = QStringLiteral("DB_ADO_Probatix_Init_Label_Kenner");
    const auto open = openStore(gProbatixdatenbank_Path, {[&] {
        kiv::prompt::msgBox(QStringLiteral("Probatix-Datenbank nicht gefunden: ") + maskSecrets(gProbatixdatenbank_Path),
                            kiv::prompt::Critical, title);
    }});
    if (!open)
        return 3;
    ScopedConnection& c = *open;
    const QueryResult q = c.query(QStringLiteral("SELECT %1, %2 FROM %3")
                                      .arg(c.ident(QStringLiteral("L_Var_Kenner")), c.ident(QStringLiteral("L_Var_Beschreibung")),
                                           c.ident(QStringLiteral("L_Var_Kenner_Def"))));
    if (!q.ok) {
        reportCaught(title, q.error);
        return 3;
    }
    struct Row {
        // Kept beside the entry because that stores only the whole part, while the sort needs the
        // full key.
        double key;
        LABEL_KENNER_STR k;
    };
    std::vector<Row> rows;
    for (const QVariantList& r : q.rows.values) {
        bool ok = false;
        const double key = r.value(0).toDouble(&ok);
        // Keys below 1, such as 0.5, are left out here; DB_ADO_Probatix_Read_Label_Def reads them
        // as formats from the same table.
        if (!ok || std::floor(key) <= 0 || std::floor(key) > double(std::numeric_limits<int32_t>::max()))
            continue;
        rows.push_back({key, {int32_t(std::floor(key)), fieldNumberText(r.value(1)), QString()}});
    }
    if (rows.empty())
        return 3;
    // 12 sorts before 12.5, which decides the match in valueStep when both end up as number 12;
    // equal keys keep the order of the query.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
    std::vector<LABEL_KENNER_STR> table;
    table.reserve(rows.size());
    for (Row& r : rows)
        table.push_back(std::move(r.k));  // the name as stored, blanks kept
    // Replaced only after a complete load. A repeated load drops values set before, since the new
    // entries start empty.
    gLabelKenner = std::move(table);
    return 0;
}

int16_t DB_ADO_Probatix_Set_Label_Kenner(const QString& name, const QString& value, QString& errText)
{
    if (!gLabelKenner) {
        const int16_t s = DB_ADO_Probatix_Init_Label_Kenner();
        if (s != 0) {
            errText = QStringLiteral("Fehler beim Initialisieren der Kenner");
            return s;
        }
    }
    // A value therefore cannot be emptied here; an earlier one stays until it is overwritten or
    // the table is replaced.
    if (value.isEmpty()) {
        errText = QStringLiteral("Kein Wert zum Setzen des Kenners ") + name + QStringLiteral(" angegeben!");
        return 3;
    }
    for (LABEL_KENNER_STR& k : *gLabelKenner)
        if (k.L_Var_Beschreibung == name) {
            k.Wert = value;
            return 0;
        }
    errText = name + QStringLiteral(" in den Kennervariablen der Labeltypen nicht gefunden!");
    return 3;
}

int16_t DB_ADO_Probatix_Read_Label_Def(int32_t labelType, const QString& partNumber, std::vector<QString>& lines,
                                       QString& errText, bool checkMode)
{
    const QString title = QStringLiteral("DB_ADO_Probatix_Read_Label_Def");
    const StoreSpec spec = probatixSpec();
    if (!storeExists(spec)) {
        errText = QStringLiteral("Probatix-Datenbank nicht gefunden: ") + maskSecrets(gProbatixdatenbank_Path);
        return 3;
    }
    LabelSnapshot snap;
    {
        const auto open = openCheckedStore(spec);
        if (!open)
            return 3;
        ScopedConnection& c = *open;
        if (!gLabelKenner && DB_ADO_Probatix_Init_Label_Kenner() != 0)
            return 3;
        auto id = [&](const char* n) { return c.ident(QLatin1String(n)); };
        const QueryResult l = c.query(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND %5 = 1 ORDER BY %6")
                                          .arg(id("L_Commands"), id("L_Var_Kenner"), id("L_Definition"), id("L_Typ"),
                                               id("DruckerTyp"), id("L_Reihenfolge")),
                                      {labelType});
        // The order by Index matters, since expandLines takes the last row matching the part
        // number but the first general one that has text.
        const QueryResult r = c.query(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ? ORDER BY %6")
                                          .arg(id("L_Var_Kenner"), id("TNRn"), id("L_Var_Text"), id("L_Typ_Kenner_REF"),
                                               id("L_Typ"), id("Index")),
                                      {labelType});
        const QueryResult f = c.query(QStringLiteral("SELECT %1, %2 FROM %3")
                                          .arg(id("L_Var_Kenner"), id("L_Var_Beschreibung"), id("L_Var_Kenner_Def")));
        // All three results are checked before rows are copied, so a partly read definition is not
        // expanded.
        for (const QueryResult* q : {&l, &r, &f})
            if (!q->ok) {
                reportCaught(title, q->error, &errText);
                return 3;
            }
        for (const QVariantList& row : l.rows.values)
            snap.lines.push_back({fieldText(row.value(0)), fieldText(row.value(1))});
        // A key that is not a number turns into 0, which the lookup for negative numbers does not
        // match.
        for (const QVariantList& row : r.rows.values)
            snap.refs.push_back({row.value(0).toDouble(), fieldText(row.value(1)), fieldText(row.value(2))});
        for (const QVariantList& row : f.rows.values)
            snap.formats.push_back({row.value(0).toDouble(), fieldText(row.value(1))});
    }
    if (snap.lines.empty()) {
        errText = QStringLiteral("Keine Druckerkommandos für Labeltyp ") + QString::number(labelType) +
                  QStringLiteral(" gefunden!");
        return 3;
    }
    const LabelContext ctx{snap, *gLabelKenner, QString::number(labelType), partNumber, checkMode, labelLocale()};
    return expandLines(ctx, lines, errText);
}
