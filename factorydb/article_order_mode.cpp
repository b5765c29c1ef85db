// The order look-up is not part of this build yet.
#include "factorydb/verkaufsartikel_read.h"

namespace kiv::factorydb {
int16_t readArticleOrder(VERKAUFSARTIKEL_STR&, QString& errText)
{
    errText = QStringLiteral("order look-up not built");
    return 3;
}
} // namespace kiv::factorydb
