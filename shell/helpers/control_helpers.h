// Helpers for the controls of module windows: the identifier entry boxes and a bulk
// enable or disable of the controls inside a container.
#pragma once

#include <QList>
#include <cstdint>

class QLabel;
class QLineEdit;
class QWidget;

// Puts the default identifier into the 8 digit boxes (box 0 the least significant digit):
// "7FX" with boxes 3..7 and both labels hidden when extended is 0, else "1FFFFFFX" with
// them shown. Returns 0.
int16_t Set_BL_ID_Text_Format(int32_t& extended, const QList<QLineEdit*>& boxes, const QList<QLabel*>& labels);
// Enables or disables every control of the list whose parent is the container.
void Set_Controls_Enabled(const QList<QWidget*>& controls, QWidget* container, bool enabled);
