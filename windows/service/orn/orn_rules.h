// Pure rules of the ORN parameter window: the built-in parameter list, the row captions,
// the shown value of a stored word, the input check of a row and the EEPROM block.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct ORN_Parameter {
    int16_t Address = 0;
    int16_t Kind = 0;
    int32_t Min = 0;
    int32_t Max = 0;
    int32_t Default = 0;
    QString Name;
    QString Unit;
    int16_t Value = 0;
};

namespace kiv::orn {

constexpr int32_t kMarkerAddress = 0x200;
constexpr int32_t kWordZeroAddress = 0x202;
constexpr int32_t kFirstValue = 0x204;
constexpr int32_t kMarker = 5115;
constexpr int16_t kArea = 3;

// The two pieces of the built-in list: six comma-separated fields a row.
QStringList builtInListPieces();
// Builds the table from the pieces: 0, or 5 with the message of the first list error.
int16_t initFieldFrom(const QStringList& pieces, std::vector<ORN_Parameter>& table, QString& message);

// A row with the range 0..1 is a switch (check box).
bool isSwitch(const ORN_Parameter& p);
// The row's label: its word number (row + 2) with two digits, ": " and the name.
QString rowCaption(int row, const ORN_Parameter& p);
// The value a stored word gives a row.
int16_t shownValue(const ORN_Parameter& p, int16_t stored);

// A row's text checked for writing: ok with the value, or the message.
struct RowCheck {
    bool ok = false;
    int32_t value = 0;
    QString message;
};
RowCheck checkRow(const ORN_Parameter& p, const QString& caption, const QString& text);

// The values as a block (most significant byte first), and a block's word of row i.
std::vector<uint8_t> valueBlock(const std::vector<ORN_Parameter>& table);
int16_t blockWord(const std::vector<uint8_t>& block, int row);

} // namespace kiv::orn
