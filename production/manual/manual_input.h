// Orders no order source knows: the manual order input, the repair input of an AE order and
// the AE dialog, with the remembered answers of the settings as defaults.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace kiv::production::manual {

// The remembered input: fields joined by commas; a field holding a comma or a quote, or
// beginning with one, is written in quotes (inner quotes doubled). Old values read as before.
QString joinFields(const QStringList& fields);
QStringList splitFields(const QString& text);

// The number value of an entry as the inputs take it; false when it is no number.
bool numberValue(const QString& text, double& value);

// The window variables of the inputs.
struct ManualState {
    QString Last_Komission;
    QString Last_AE_Number;
};

// The remembered input of the current mode into gVA as defaults.
void Parse_Manual_Input(ManualState& state);
// 0 completed, 6 cancelled.
int16_t Manual_Order_Input(ManualState& state);
int16_t Manual_Repair_Input(ManualState& state);

// The checks of the AE dialog: "" when the entry is an AE number of this or last year,
// else the question to ask again. yy: the current year's last two digits.
QString checkAeNumber(const QString& entry, int yy);
// The AE dialog's input until an accepted entry (nullopt when cancelled); Last_AE_Number
// follows every entry.
std::optional<QString> askAeNumber(ManualState& state, int yy);

} // namespace kiv::production::manual
