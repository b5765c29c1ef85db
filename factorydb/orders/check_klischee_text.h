// The check of a label-plate text: six digits of the part number, a hyphen and a revision.
#pragma once

#include <QString>
#include <cstdint>

// Trims the text and drops leading characters until it starts with six digits (while it is
// at least 8 long). 0 when it is well-formed; else 5, the text emptied and the message set
// with CR LF + " Originaltext = " + the text as passed in.
int16_t Check_Klischee_Text(QString& text, QString& message);
