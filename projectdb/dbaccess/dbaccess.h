// The database layer in one include: connections to SQLite files (Access files read through
// mdbtools), snapshot recordsets, the field helpers and number readings, the opener with the
// two database passwords, transactions and save chains, the lock test and the error report.
#pragma once

#include "projectdb/dbaccess/check_file_unlocked.h"
#include "projectdb/dbaccess/db_connection.h"
#include "projectdb/dbaccess/db_error.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/dbaccess/db_open.h"
#include "projectdb/dbaccess/jet_reader.h"
#include "projectdb/dbaccess/recordset.h"
#include "projectdb/dbaccess/save_chain.h"
