// Secrets of connection strings kept out of every box and log line.
#pragma once

#include <QString>

namespace kiv::helpers {

// Every PWD=, Password= (and like) value of a connection string replaced by "***"; the
// rest of the text unchanged.
QString maskSecrets(const QString& text);

} // namespace kiv::helpers
