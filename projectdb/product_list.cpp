#include "projectdb/product_list.h"

// The production-week code is not part of this build yet.
QString KW_Code_Convert(QString&) { return {}; }
