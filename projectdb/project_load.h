// Loading a project's databases whole: module type, opening, every table, closing.
#pragma once

#include <QString>
#include <cstdint>

// Finds the module type, opens both databases, reads every table, closes: 0 or the first
// non-zero status. Nothing is open afterwards.
int16_t DB_ADO_Load_Project_DB(const QString& projectFolder);
