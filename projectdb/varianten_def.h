// The part-number variant rules: the table VARIANTEN_DEF (from version 16), the rule engine
// that applies a part number's rules to the in-memory tables, and a drawing number's rules.
#pragma once

#include <QString>
#include <cstdint>

int16_t DB_ADO_Read_VARIANTEN_DEF_STR();
int16_t DB_ADO_Save_VARIANTEN_DEF_STR();

// Applies the rules of the part number (and revision) to the pin tables and gMCU_HW_DEF:
// 0, or 3 with the reason in message. A filter other than "" lets only the rules of that
// table take effect.
int16_t DB_ADO_Check_VARIANTEN_DEF(const QString& partNumber, const QString& revision, QString& message, bool mustExist,
                                   bool withTesterRows, const QString& tableFilter);
// NL_INSERT_, DL_DELETE_ and CL_COPY_ on table 0 (analog), 1 (port) or 2 (common pins).
int16_t DB_ADO_Check_VARIANTEN_NL_DL_CL(const QString& rowCommand, const QString& name, int16_t table, QString& message);
// Overwrites the row with the table's default record: 0.
int16_t DB_ADO_Check_VARIANTEN_DEF_Default_Values(int16_t table, int row);
// "A" 0, "A1" 1, "B" 10 ... "Z9" 259; -1 for anything else.
int16_t Revision_To_Number(const QString& revision);
// The first row of table 0, 1 or 2 whose name is exactly that, or -1.
int Find_IO_DEF_Row(int16_t table, const QString& name);
// A value, or for "LINK_" + pin the column of that common pin, into field: 0, or 5 with message.
int16_t Variant_Resolve_Link(int16_t table, QString& field, const QString& value, const QString& column, QString& message);
// Replaces the word wherever it stands as a whole word, without regard to case.
void RegExp_Replace_Word(QString& text, const QString& word, const QString& replacement);
// Applies the rules of the drawing number's part number (gZNR_TNR); a failure is shown.
int16_t DB_ADO_Apply_ZNR_Variant(const QString& drawingNumber, const QString& revision, const QString& tableFilter);
