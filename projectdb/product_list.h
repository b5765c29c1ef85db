// The module types and the access to the project databases.
#pragma once

#include "projectdb/module_types.h"
#include "projectdb/project_db.h"

#include <QString>
