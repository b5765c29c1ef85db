// The module types and the access to the project databases, and the production-week code.
#pragma once

#include "projectdb/module_types.h"
#include "projectdb/project_db.h"

#include <QString>

// For a date text (empty: now, written back) the two-letter production-week code; for a
// two-letter code the date of that week.
QString KW_Code_Convert(QString& text);
