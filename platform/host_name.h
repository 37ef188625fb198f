#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// A host file name as text, a leading byte-order mark kept.
QString decodeHostName(const QByteArray& name);

} // namespace Platform
