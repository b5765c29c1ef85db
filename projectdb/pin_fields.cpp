/*
 * Converts database texts and values to the numbers and flags of the records, and maps column
 * names to record members. The converters come in a strict form, which throws DbFailure naming the
 * column and the text, and a lenient one, which takes the leading number. The column tables pair
 * each name with a member pointer, a kind and the permitted uses; findColumn picks an entry and
 * setFieldFromText sends the text to the converter for its kind. The version functions read
 * gMCU_HW_DEF, so its DB_Version must be set before they are called.
 */
#include "projectdb/pin_fields.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/db_reading.h"
#include "projectdb/dbaccess/db_error.h"
#include "projectdb/dbaccess/db_fields.h"
#include "shell/helpers/path_helpers.h"

using kiv::db::DbFailure;
using namespace Qt::StringLiterals;

QString Strip_Comment(const QString& text)
{
    QString result = kiv::helpers::trimBlanks(text);
    if (result.isEmpty())
        return result;
    // A "//" takes precedence even when a "#" stands before it: "12 # a // b" becomes "12 # a",
    // while "12 # a" alone becomes "12". A text that starts with a mark becomes empty.
    qsizetype p = result.indexOf(QLatin1String("//"));
    if (p < 0)
        p = result.indexOf(u'#');
    if (p >= 0)
        result = kiv::helpers::trimBlanks(result.left(p));
    return result;
}

namespace kiv::projectdb {

// Throws rather than falling back to 0, because callers choose the columns to read and write by
// this version, and a wrong one would silently leave columns out.
double ioDefVersionF()
{
    const auto v = kiv::db::strictNumber(gMCU_HW_DEF.DB_Version);
    if (!v)
        throw DbFailure(QStringLiteral("Type mismatch: DB_Version \"") + gMCU_HW_DEF.DB_Version + u'"');
    return *v;
}

// "19 beta" gives 19 here, where ioDefVersionF throws.
double ioDefVersionLenient() { return kiv::db::leadingNumber(gMCU_HW_DEF.DB_Version); }

// Words are tried before numbers. "TRUE" and "2" both give -1, "0" gives 0, and "yes" gives no
// value, which the caller must tell apart from false.
std::optional<int16_t> truthValue(const QString& text)
{
    const QString t = kiv::helpers::trimBlanks(text);
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return int16_t(-1);
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return int16_t(0);
    const auto n = kiv::db::strictNumber(t);
    if (!n)
        return std::nullopt;
    return int16_t(*n != 0 ? -1 : 0);
}

// For columns that must hold a truth value: what truthValue cannot read becomes a DbFailure
// quoting the column and the text.
int16_t flagOf(const QString& text, const char* what)
{
    const auto f = truthValue(text);
    if (!f)
        throw DbFailure(QStringLiteral("Type mismatch: ") + QString::fromLatin1(what) + QStringLiteral(" \"") + text + u'"');
    return *f;
}

int16_t storedFlag(const QVariant& value, const char* what)
{
    // Tested first, because a null value turned into text would be empty and be reported as a type
    // mismatch instead of a missing value.
    if (value.isNull() || !value.isValid())
        throw DbFailure(QStringLiteral("Invalid use of Null: ") + QString::fromLatin1(what));
    // A real yes/no value is mapped directly; other types go through their text, so an integer 1
    // becomes "1" and then -1.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? -1 : 0;
    return flagOf(value.toString(), what);
}

void setText(kiv::db::Recordset& rs, const char* name, const QString& text)
{
    // Qt distinguishes a null QString from an empty one; the null one is swapped for an empty
    // literal so that the column gets a text and not a missing value.
    setField(rs, name, text.isNull() ? QString(u""_s) : text);
}

QString trimmedField(kiv::db::Recordset& rs, const char* name) { return DB_Field_Trim(field(rs, name)); }
QString numberField(kiv::db::Recordset& rs, const char* name) { return DB_Field_Number(field(rs, name)); }
// The comment is cut after reading, so the record holds only the part before the mark.
QString strippedField(kiv::db::Recordset& rs, const char* name) { return Strip_Comment(trimmedField(rs, name)); }

int16_t int16FromText(const QString& text, const char* what)
{
    const auto v = kiv::db::strictInt16(text);
    if (!v)
        throw DbFailure(QStringLiteral("Type mismatch: ") + QString::fromLatin1(what) + QStringLiteral(" \"") + text + u'"');
    return *v;
}

int32_t int32FromText(const QString& text, const char* what)
{
    const auto n = kiv::db::strictNumber(text);
    // Two checks in one: the text must be a number and the number must fit. "3000000000" passes
    // the first, exceeds 2147483647 and ends in the same DbFailure as a text that is no number.
    const auto v = n ? kiv::db::roundToInt32(*n) : std::nullopt;
    if (!v)
        throw DbFailure(QStringLiteral("Type mismatch: ") + QString::fromLatin1(what) + QStringLiteral(" \"") + text + u'"');
    return *v;
}

int16_t flagFromText(const QString& text, const char* what, TextSource source)
{
    // The two sources differ for words: "True" from a rule gives -1, but as a column default it
    // has no leading number and gives 0. A default never throws here, a rule's text can.
    if (source == TextSource::ColumnDefault)
        return kiv::db::leadingNumber(text) != 0 ? int16_t(-1) : int16_t(0);
    return flagOf(text, what);
}

namespace {

using P = PORT_PIN_DEF_STR;
using A = ANALOG_PIN_DEF_STR;
using C = COMMON_PIN_DEF_STR;
using K = FieldKind;
// The usual case, 1 | 2 = 3: a rule may set the column and a column default fills it.
constexpr unsigned kBoth = kRule | kDefault;

// Each helper sets exactly one member pointer and the kind that goes with it. setFieldFromText
// follows the pointer by kind without testing it, so the two must agree; fieldText relies on the
// text pointer being null for the other kinds.
template <class R>
ColumnField<R> text(const char* column, QString R::*m, unsigned use = kBoth)
{
    return ColumnField<R>{column, K::Text, m, nullptr, nullptr, use};
}
// Shares the int16_t pointer with int16() below; only the kind decides whether "True" is accepted
// or a number is required.
template <class R>
ColumnField<R> flag(const char* column, int16_t R::*m)
{
    return ColumnField<R>{column, K::Flag, nullptr, m, nullptr, kBoth};
}
template <class R>
ColumnField<R> int16(const char* column, int16_t R::*m)
{
    return ColumnField<R>{column, K::Int16, nullptr, m, nullptr, kBoth};
}

} // namespace

const std::vector<ColumnField<PORT_PIN_DEF_STR>>& portColumns()
{
    // Built on the first call and kept for the program's life, so pointers from findColumn stay
    // valid. Entries marked kDefault alone are not found when a rule looks them up, which keeps
    // rules from changing them. "inverted" is an Int16 and not a flag because it can also hold
    // negative values.
    static const std::vector<ColumnField<P>> t = {
        text<P>("Bezeichnung", &P::name),
        text<P>("Bezeichnung_Kunde", &P::Bezeichnung_Kunde, kDefault),
        text<P>("comment", &P::comment),
        text<P>("port", &P::port),
        text<P>("bit", &P::bit),
        text<P>("direction", &P::direction),
        text<P>("pullup", &P::pullup),
        text<P>("pull_enable", &P::pull_enable),
        text<P>("int_edge", &P::int_edge),
        text<P>("int_enable", &P::int_enable),
        text<P>("value", &P::value),
        text<P>("hi_entprell_cnt", &P::hi_entprell_cnt),
        text<P>("lo_entprell_cnt", &P::lo_entprell_cnt),
        text<P>("multiplex_type", &P::multiplex_type),
        flag<P>("visible", &P::visible),
        flag<P>("multiplex", &P::multiplex),
        int16<P>("inverted", &P::inverted),
        text<P>("Steckerpin", &P::Steckerpin),
        text<P>("Nadeladapter", &P::Nadeladapter),
        text<P>("Voltage_LH", &P::Voltage_LH),
        text<P>("Voltage_HL", &P::Voltage_HL),
        text<P>("Compare_Value", &P::Compare_Value),
        text<P>("Kal_ADC_Name", &P::Kal_ADC_Name),
        text<P>("Kal_Current_Values", &P::Kal_Current_Values),
        text<P>("Kal_EEPROM_Index", &P::Kal_EEPROM_Index),
        text<P>("Stromsenke_Kanal", &P::Stromsenke_Kanal),
        text<P>("Stromsenke_Rueckkanal", &P::Stromsenke_Rueckkanal, kDefault),
        text<P>("Invert_OC", &P::Invert_OC),
        text<P>("Voltage_ON", &P::Voltage_ON),
        text<P>("Voltage_OFF", &P::Voltage_OFF),
        text<P>("Delay_Time", &P::Delay_Time),
        text<P>("Supply_Voltage", &P::Supply_Voltage),
        text<P>("Second_Pin", &P::Second_Pin),
        text<P>("Tester_Comment", &P::Tester_Comment, kDefault),
    };
    return t;
}

const std::vector<ColumnField<ANALOG_PIN_DEF_STR>>& analogColumns()
{
    // adc_max is the one Int32 entry here and is written out in full, with its pointer in the
    // third slot, since the helpers cover only the other kinds.
    static const std::vector<ColumnField<A>> t = {
        text<A>("Bezeichnung", &A::name),
        text<A>("Bezeichnung_Kunde", &A::Bezeichnung_Kunde, kDefault),
        text<A>("comment", &A::comment),
        text<A>("adc_channel", &A::adc_channel),
        text<A>("direction", &A::direction),
        text<A>("value", &A::value),
        text<A>("min", &A::min),
        text<A>("max", &A::max),
        text<A>("error_filter", &A::error_filter),
        text<A>("entprell_cnt", &A::entprell_cnt),
        text<A>("adc_unit", &A::adc_unit),
        text<A>("multiplex_type", &A::multiplex_type),
        text<A>("parameter_1", &A::parameter_1),
        text<A>("parameter_2", &A::parameter_2),
        text<A>("samples", &A::samples),
        text<A>("Steckerpin", &A::Steckerpin),
        text<A>("Nadeladapter", &A::Nadeladapter),
        text<A>("Compare_Value", &A::Compare_Value),
        text<A>("Poti_Value", &A::Poti_Value),
        text<A>("Delay_Time", &A::Delay_Time),
        text<A>("Supply_Voltage", &A::Supply_Voltage),
        text<A>("Second_Pin", &A::Second_Pin),
        text<A>("Tester_Comment", &A::Tester_Comment, kDefault),
        flag<A>("visible", &A::visible),
        flag<A>("multiplex", &A::multiplex),
        ColumnField<A>{"adc_max", K::Int32, nullptr, nullptr, &A::adc_max, kBoth},
        int16<A>("Toleranz", &A::Toleranz),
    };
    return t;
}

const std::vector<ColumnField<COMMON_PIN_DEF_STR>>& commonColumns()
{
    // Adds the link use, 1 | 2 | 4 = 7. Pin_Type_Name goes without it, so a lookup for links does
    // not return that column, and Tester_Comment is open to column defaults only.
    constexpr unsigned all = kRule | kDefault | kLink;
    static const std::vector<ColumnField<C>> t = {
        text<C>("Pin_Type", &C::Pin_Type, all),
        text<C>("Pin_Type_Name", &C::Pin_Type_Name, kBoth),
        text<C>("Steckerpin", &C::Steckerpin, all),
        text<C>("Nadeladapter", &C::Nadeladapter, all),
        text<C>("Universal_Name", &C::Universal_Name, all),
        text<C>("Universal_Name_Ext1", &C::Universal_Name_Ext1, all),
        text<C>("Universal_Name_Ext2", &C::Universal_Name_Ext2, all),
        text<C>("Universal_Name_Ext3", &C::Universal_Name_Ext3, all),
        text<C>("Universal_Name_Ext4", &C::Universal_Name_Ext4, all),
        text<C>("Universal_Name_Ext5", &C::Universal_Name_Ext5, all),
        text<C>("Tester_Comment", &C::Tester_Comment, kDefault),
    };
    return t;
}

// Returns a pointer into r itself: writing through it changes the record at once, and it is valid
// only as long as r is. Callers must test for nullptr, the answer for a column that is not listed.
QString* mcuRuleField(MCU_HW_DEF_STR& r, const QString& column)
{
    struct Entry {
        const char* column;
        QString MCU_HW_DEF_STR::*member;
    };
    using M = MCU_HW_DEF_STR;
    // Holds text members only, as the result is a QString pointer; a number such as
    // Project_Script_Text_Active cannot be listed here.
    static const Entry t[] = {
        {"MCU_TYP", &M::MCU_TYP},
        {"HW_Typ", &M::HW_Typ},
        {"HW_Geraetetyp_Nr", &M::HW_Geraetetyp_Nr},
        {"HW_Version", &M::HW_Version},
        {"HW_CAN_Mask", &M::HW_CAN_Mask},
        {"HW_CAN_Default", &M::HW_CAN_Default},
        {"HW_CAN_Names", &M::HW_CAN_Names},
        {"HW_OSC_CLK", &M::HW_OSC_CLK},
        {"DB_Version", &M::DB_Version},
        {"SW_Version", &M::SW_Version},
        {"Modulhardwarecode_Info", &M::Modulhardwarecode_Info},
        {"Modulhardwarecode", &M::Modulhardwarecode},
        {"Modulhardwarecode_ADC_Multiplex", &M::Modulhardwarecode_ADC_Multiplex},
        {"Modulhardwarecode_Timer", &M::Modulhardwarecode_Timer},
        {"Modulhardwarecode_Sleep", &M::Modulhardwarecode_Sleep},
        {"Modulhardwarecode_Init", &M::Modulhardwarecode_Init},
        {"Infor_Teilenummer", &M::Infor_Teilenummer},
        {"Infor_Zeichnungsnummer", &M::Infor_Zeichnungsnummer},
        {"MD5_Checksums", &M::MD5_Checksums},
        {"Project_User_Text", &M::Project_User_Text},
        {"Project_Script_Text", &M::Project_Script_Text},
        {"Project_ZNR", &M::Project_ZNR},
        {"Project_Rev", &M::Project_Rev},
    };
    // The first entry with exactly the same spelling wins; "mcu_typ" finds nothing.
    for (const Entry& e : t)
        if (column == QLatin1String(e.column))
            return &(r.*(e.member));
    return nullptr;
}

} // namespace kiv::projectdb
