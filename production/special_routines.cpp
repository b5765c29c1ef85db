#include "production/special_routines.h"

#include "flasher/protocol/eeprom_access.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "records/production_globals.h"
#include "production/user_eeprom_init.h"
#include "shell/helpers/text_trim.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <array>

namespace kiv::production {

namespace {

constexpr int16_t kArea = 100;
constexpr int16_t kTries = 1;
const QString kCrLf = QStringLiteral("\r\n");

struct TableRow {
    const char* addr02;
    const char* addr1;
    int length;
    bool ascii;
    std::array<const char*, 3> values;
    const char* name;
};

const std::array<TableRow, 14>& tableRows()
{
    static const std::array<TableRow, 14> rows = {{
        {"13F456", "3C56", 6, false, {"6F 00 18 02 00 00", "6F 80 0A 00 00 00", "6F 40 F1 17 01 01"}, "EEP_CAN_NAME_#1_BusSpecific"},
        {"13F516", "3D16", 6, false, {"6F 00 18 02 00 00", "6F 80 0A 00 00 00", "6F 40 F1 17 01 01"}, "EEP_CAN_NAME_#1_BusSpecific B1"},
        {"13F5D6", "3DD6", 6, false, {"6F 00 18 02 00 00", "6F 80 0A 00 00 00", "6F 40 F1 17 01 01"}, "EEP_CAN_NAME_#1_BusSpecific B2"},
        {"13F645", "3E45", 1, false, {"1E", "64", "7F"}, "EEP_J1939SourceAddressCAN#1"},
        {"13F6B3", "3EB3", 18, true, {"200851660", "200823702", "200838501"}, "EEP_VehicleManufacturerSparePartNumber"},
        {"13F6C5", "3EC5", 18, true, {"200851660", "200823702", "200838501"}, "EEP_VehicleManufacturerKitAssemblyPartNumber"},
        {"13F6D7", "3ED7", 18, true, {"3.2.0.0.0", "3.1.0.0.1", "2.3.0.0.0"}, "EEP_VehicleManufacturerEcuHardwareNumber"},
        {"13F6E9", "3EE9", 1, false, {"00", "A5", "00"}, "EEP_AutoECUIdentification"},
        {"13F6EA", "3EEA", 1, false, {"00", "00", "00"}, "EEP_ECUIdentifier"},
        {"13F6EB", "3EEB", 33, false, {"00", "00", "00"}, "EEP_ODXFileDataIdentifier"},
        {"13F70C", "3F0C", 3, false, {"00", "00", "00"}, "EEP_ODXFileBuildDataIdentifier"},
        {"13F70F", "3F0F", 3, false, {"00 01 01", "00 01 01", "00 01 01"}, "EEP_ODXFileDateDataIdentifier"},
        {"13F712", "3F12", 2, false, {"23 59", "23 59", "23 59"}, "EEP_ODXFileTimeDataIdentifier"},
        {"13F734", "3F34", 1, false, {"00", "00", "00"}, "EEP EcuHardwareVersionIdentification"},
    }};
    return rows;
}

QString field(const QString& text, int width) { return text.leftJustified(width, QLatin1Char(' ')) + QLatin1Char(','); }

bool hexNumber(const QString& text, int32_t& value)
{
    bool ok = false;
    const uint v = text.toUInt(&ok, 16);
    if (!ok || text.isEmpty() || text.size() > 8)
        return false;
    value = int32_t(v);
    return true;
}

} // namespace

bool specialRoutineParams(int16_t routineType, SpecialRoutineParams& p)
{
    switch (routineType) {
    case 0: p = {0x13F400, 0x13F7FF, 0x800, 0x13F45C, 157000, 162000}; return true;
    case 1: p = {0x3C00, 0x3FFF, 0x400, 0x3C5C, 162000, 177000}; return true;
    case 2: p = {0x13F400, 0x13F7FF, 0x800, 0x13F45C, 217200, 240000}; return true;
    default: return false;
    }
}

QString specialRoutineTable(int16_t routineType)
{
    if (routineType < 0 || routineType > 2)
        return {};
    QString t;
    for (const TableRow& r : tableRows()) {
        t += field(QString::fromLatin1(routineType == 1 ? r.addr1 : r.addr02), 10);
        t += field(QString::number(r.length), 3);
        t += field(r.ascii ? QStringLiteral("ASCII") : QStringLiteral("HEX"), 7);
        t += field(QString::fromLatin1(r.values[size_t(routineType)]), 19);
        t += field(QString::fromLatin1(r.name), 47);
    }
    return t;
}

int16_t parseSpecialRoutineTable(const QString& table, const SpecialRoutineParams& p,
                                 std::vector<SPECIAL_ROUTINE_ROW_STR>& rows, QString& errText)
{
    rows.clear();
    QString t = table;
    if (t.endsWith(QLatin1Char(',')))
        t.chop(1);
    const QStringList f = t.split(QLatin1Char(','));
    if (f.size() % 5 != 0) {
        errText = QStringLiteral("String Erstbedatungsanzahl ist ungültig");
        return 6;
    }
    for (int i = 0; i < f.size(); i += 5) {
        const int rowIndex = i / 5;
        SPECIAL_ROUTINE_ROW_STR row;
        const QString addr = f[i].trimmed();
        int32_t a = 0;
        if (!hexNumber(addr, a)) {
            errText = addr + QStringLiteral(" nicht numerisch");
            return 6;
        }
        if (a < p.windowStart || a > p.windowEnd) {
            errText = addr + QStringLiteral(" ungültig");
            return 6;
        }
        row.Address = a - p.windowStart + p.windowOffset;
        bool ok = false;
        const QString len = f[i + 1].trimmed();
        row.Length = len.toInt(&ok);
        if (!ok || row.Length < 1) {
            errText = len + QStringLiteral(" nicht numerisch");
            return 6;
        }
        const QString kind = f[i + 2].trimmed().toUpper();
        const QString value = f[i + 3].trimmed();
        row.Name = f[i + 4].trimmed();
        if (kind == QLatin1String("ASCII")) {
            row.IsAscii = 1;
            if (value.size() >= row.Length) {
                errText = value + QStringLiteral(" ist länger als die Längenangabe von ") + QString::number(row.Length);
                return 6;
            }
            row.Text = value.leftJustified(row.Length, QChar(0));
        } else {
            const QStringList bytes = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (bytes.size() > 1 && bytes.size() != row.Length) {
                errText = QStringLiteral("Anzahl der Bytes stimmt nicht bei ") + QString::number(rowIndex);
                return 6;
            }
            for (const QString& b : bytes) {
                int32_t v = 0;
                if (!hexNumber(b, v) || v > 255) {
                    errText = b + QStringLiteral(" nicht numerisch");
                    return 6;
                }
                row.Data.push_back(uint8_t(v));
            }
            if (row.Data.empty()) {
                errText = QStringLiteral("Anzahl der Bytes stimmt nicht bei ") + QString::number(rowIndex);
                return 6;
            }
            if (row.Data.size() == 1)
                row.Data.assign(size_t(row.Length), row.Data[0]);
        }
        rows.push_back(std::move(row));
    }
    return 0;
}

std::vector<int32_t> specialRoutineIdentityAddresses(const SpecialRoutineParams& p)
{
    const int32_t at = p.identityAddress - p.windowStart + p.windowOffset;
    return {at, at + 192, at + 384};
}

int16_t specialRoutineIdentity(const SpecialRoutineParams& p, int32_t serial, int32_t& identity, QString& errText)
{
    const int32_t last = 1000 + (p.identityLimit - p.identityFirst - 1);
    if (serial < 1000 || serial > last) {
        errText = QStringLiteral("S/N ist ungültig / zu groß: ") + QString::number(serial) + kCrLf +
                  QStringLiteral("Erlaubt: ") + QStringLiteral("1000") + QStringLiteral(" - ") + QString::number(last);
        return 2;
    }
    identity = serial - 1000 + p.identityFirst;
    return 0;
}

} // namespace kiv::production

void Special_Routines_Check_TNR()
{
    if (gSpecialRoutineListOk != 0)
        return;
    const QStringList list = gProductionSpecialRoutineTNR.split(QLatin1Char(','));
    if (list.size() != 3) {
        kiv::prompt::msgBox(QStringLiteral("Achtung: Für die Special Routines gibt es mehr Nummern als Enum-Werte!"),
                            kiv::prompt::Critical, QStringLiteral("Special_Routines_Check_TNR"));
        return;
    }
    gSpecialRoutineTNR = list;
    gSpecialRoutineListOk = 1;
}

int16_t Special_Routine_Execute_TNR(const QString& partNumber, QString& errText)
{
    Special_Routines_Check_TNR();
    for (int k = 0; k < gSpecialRoutineTNR.size() && k < 3; ++k)
        if (gSpecialRoutineTNR[k].trimmed() == partNumber.trimmed() && !partNumber.trimmed().isEmpty())
            return Special_Routine_Run(int16_t(k), errText);
    errText = QStringLiteral("Special Routine für ") + partNumber + QStringLiteral(" nicht gefunden.");
    return 6;
}

int16_t Special_Routine_Run(int16_t routineType, QString& errText)
{
    using namespace kiv::production;
    SpecialRoutineParams p;
    if (!specialRoutineParams(routineType, p)) {
        errText = QStringLiteral("Der Special-Routine - Typ ") + QString::number(routineType) +
                  QStringLiteral(" wurde nicht gefunden!");
        return 6;
    }
    std::vector<SPECIAL_ROUTINE_ROW_STR> rows;
    if (const int16_t r = parseSpecialRoutineTable(specialRoutineTable(routineType), p, rows, errText); r != 0)
        return r;
    if (const int16_t r = Modul_adressieren(gMsgAddress, kTries, 1, errText); r != 0)
        return r;
    for (const SPECIAL_ROUTINE_ROW_STR& row : rows) {
        const int16_t r = row.IsAscii
                              ? save_HCS08_EEPromdaten(row.Address, row.Text, row.Length, kArea, kTries, 1, errText)
                              : save_HCS08_EEPromdaten_Bytefeld(row.Address, row.Data, row.Length, kArea, kTries, 1,
                                                                errText);
        if (r != 0)
            return r;
    }
    int32_t typeSerial = 0;
    if (const int16_t r = read_Modul_Value(4, typeSerial, QStringLiteral("LONG"), kTries, 1, errText, 0); r != 0)
        return r;
    const int32_t serial = int32_t(uint32_t(typeSerial) & 0xFFFFFF);
    int32_t identity = 0;
    if (const int16_t r = specialRoutineIdentity(p, serial, identity, errText); r != 0)
        return r;
    const std::vector<uint8_t> idBytes{uint8_t(identity & 0xFF), uint8_t((identity >> 8) & 0xFF),
                                       uint8_t((identity >> 16) & 0xFF)};
    for (int32_t at : specialRoutineIdentityAddresses(p))
        if (const int16_t r = save_HCS08_EEPromdaten_Bytefeld(at, idBytes, 3, kArea, kTries, 1, errText); r != 0)
            return r;
    for (size_t i = 0; i < rows.size(); ++i) {
        const SPECIAL_ROUTINE_ROW_STR& row = rows[i];
        const QString head = QString::number(i) + QLatin1Char(' ') + row.Name;
        if (row.IsAscii) {
            QString read;
            if (const int16_t r = read_HCS08_EEPromdaten(row.Address, read, row.Length, kTries, 1, errText); r != 0)
                return r;
            const QString want = Trim_Ctrl(row.Text);
            if (read.trimmed() != want) {
                errText = LNG_Get_Text(2903) + head + LNG_Get_Text(2904) + read.trimmed() + LNG_Get_Text(2905) + want;
                return 5;
            }
        } else {
            std::vector<uint8_t> read;
            if (const int16_t r = read_HCS08_EEPromdaten_Bytefeld(row.Address, read, row.Length, kTries, 1, errText);
                r != 0)
                return r;
            read.resize(size_t(row.Length));
            if (read != row.Data) {
                errText = LNG_Get_Text(2906) + head + LNG_Get_Text(2907) + Bytes_To_Hex_Text(read) +
                          LNG_Get_Text(2908) + Bytes_To_Hex_Text(row.Data);
                return 5;
            }
        }
    }
    return 0;
}
