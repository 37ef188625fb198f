#include "platform/host_name.h"

#include <QStringDecoder>

namespace Platform {

QString decodeHostName(const QByteArray& name)
{
    // QFile::decodeName drops a leading byte-order mark; a host name keeps it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(name);
}

} // namespace Platform
