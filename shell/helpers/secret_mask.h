// Secrets of connection strings kept out of every box and log line.
#pragma once

#include <QString>

namespace kiv::helpers {

// The whole value of every PWD=, Password= (and like) key of a connection string replaced
// by "***", quoted ('…', "…") or braced ({…} with "}}" for a brace) values included; the
// rest of the text unchanged.
QString maskSecrets(const QString& text);

} // namespace kiv::helpers
