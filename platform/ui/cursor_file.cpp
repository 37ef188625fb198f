#include "platform/ui/cursor_file.h"

#include "platform/file_reading.h"
#include "platform/fs_error.h"

#include <QPixmap>
#include <QtEndian>

namespace Platform {

QCursor loadCursorFile(const Environment& env, const QString& path)
{
    const QByteArray bytes = Fs::readFile(env, path);
    QPixmap image;
    if (!image.loadFromData(bytes, "ICO") && !image.loadFromData(bytes))
        throw FsError({ErrorNumber::InvalidPicture, Found::BadContent, path});

    // A cursor file (type 2) keeps its hot spot in the first directory
    // entry, where an icon file keeps planes and bit count.
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (bytes.size() >= 6 + 16 && qFromLittleEndian<quint16>(data + 2) == 2) {
        const int hotX = qFromLittleEndian<quint16>(data + 10);
        const int hotY = qFromLittleEndian<quint16>(data + 12);
        if (hotX < image.width() && hotY < image.height())
            return QCursor(image, hotX, hotY);
    }
    return QCursor(image);
}

} // namespace Platform
