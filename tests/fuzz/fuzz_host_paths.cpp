// Platform::toHostPath on arbitrary program-notation paths: the host path
// never leaves the drive it names (C: stays in HOME, a relative path in the
// current directory), whatever "." and ".." segments it holds; names made
// for creation obey the Windows name rules; and fromHostPath gives a path
// that leads back to the same host path.
#include "fuzz_support.h"
#include "platform/host_paths.h"

#include <QFile>

namespace {

using Platform::PathPurpose;

// Every name after the base is a real name: no ".", "..", or empty segment.
bool cleanBelow(const QByteArray& host, const QByteArray& base)
{
    if (host == base)
        return true;
    const QByteArray prefix = base.endsWith('/') ? base : base + '/';
    if (!host.startsWith(prefix))
        return false;
    for (const QByteArray& seg : host.mid(prefix.size()).split('/')) {
        if (seg.isEmpty() || seg == "." || seg == "..")
            return false;
    }
    return true;
}

bool validCreatedName(const QString& name)
{
    if (name.isEmpty() || name.endsWith(u' ') || name.endsWith(u'.'))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 32 || QStringView(u"<>:\"|?*").contains(c))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& scratch = Fuzz::Scratch::instance();
    if (size == 0)
        return 0;
    // The first byte picks how the rest becomes text: code units of a small
    // path alphabet (so "..", drives and separators are common), Latin-1, or
    // raw UTF-16 code units.
    QString path;
    const uint8_t mode = data[0] % 3;
    for (size_t i = 1; i < size; ++i) {
        if (mode == 0) {
            static constexpr char16_t alphabet[] = u"\\\\/..Cc:Zz a. \x00e9\x0100\xd800?*";
            path += QChar(alphabet[data[i] % (sizeof(alphabet) / 2 - 1)]);
        } else if (mode == 1) {
            path += QChar(data[i]);
        } else if (i + 1 < size) {
            path += QChar(char16_t(data[i] | (data[i + 1] << 8)));
            ++i;
        }
    }

    const QByteArray home = QFile::encodeName(scratch.drive());
    const QByteArray cwd = QFile::encodeName(scratch.cwd());
    for (const PathPurpose purpose : {PathPurpose::Probe, PathPurpose::Create}) {
        const Platform::HostPath h = Platform::toHostPath(scratch.environment(), path, purpose);
        if (h.failure) {
            if (!h.path.isEmpty())
                Fuzz::fail("a failed translation still gave a path", path);
            continue;
        }
        QString p = path;
        p.replace(u'/', u'\\');
        const bool driveLetter =
            p.size() >= 2 && p[1] == u':' && p[0].unicode() < 128 && p[0].isLetter();
        const QChar drive = driveLetter ? p[0].toUpper() : QChar();
        QByteArray base;
        if (drive == u'C' || (!driveLetter && p.startsWith(u'\\')))
            base = home;
        else if (drive == u'Z')
            base = "/";
        else if (!driveLetter)
            base = cwd;
        else
            Fuzz::fail("a drive other than C: and Z: was translated", path);
        if (!cleanBelow(h.path, base))
            Fuzz::fail("the host path leaves its drive or keeps a dot segment",
                       path + QLatin1String(" -> ") + QFile::decodeName(h.path));
        if (h.isRoot != (h.path == base && base != cwd))
            Fuzz::fail("root flag wrong", path);

        if (purpose == PathPurpose::Create && h.path != base) {
            const QByteArray prefix = base.endsWith('/') ? base : base + '/';
            for (const QByteArray& seg : h.path.mid(prefix.size()).split('/')) {
                if (!validCreatedName(Platform::decodeHostName(seg)))
                    Fuzz::fail("a created name breaks the Windows name rules", path);
            }
        }

        // Back to program notation and again to the host: the same host
        // path, when the host names survive the trip through UTF-8.
        const QString hostText = QFile::decodeName(h.path);
        if (QFile::encodeName(hostText) != h.path)
            continue;
        const QString back = Platform::fromHostPath(scratch.environment(), hostText);
        if (back.isEmpty())
            Fuzz::fail("a translated path cannot be expressed again", path);
        const bool underHome = h.path == home || h.path.startsWith(home + '/');
        if (!back.startsWith(underHome ? QLatin1String("C:\\") : QLatin1String("Z:\\")))
            Fuzz::fail("fromHostPath chose the wrong drive", path + QLatin1String(" -> ") + back);
        const Platform::HostPath again =
            Platform::toHostPath(scratch.environment(), back, PathPurpose::Probe);
        if (again.failure || again.path != h.path)
            Fuzz::fail("the round trip changed the host path", path + QLatin1String(" -> ") + back +
                                                                   QLatin1String(" -> ") +
                                                                   QFile::decodeName(again.path));
    }
    return 0;
}
