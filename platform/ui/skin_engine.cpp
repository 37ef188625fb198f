#include "platform/ui/skin_engine.h"

#include "platform/file_reading.h"
#include "platform/fs_error.h"

#include <QWidget>

namespace Platform {

namespace {

// Qt tells of a style sheet it cannot parse only by a warning, so the sheet
// is tried on a widget of its own while warnings are watched.
bool parsesAsStyleSheet(const QString& sheet)
{
    static bool failed = false;
    static QtMessageHandler previous = nullptr;
    failed = false;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtWarningMsg && message.startsWith(QLatin1String("Could not parse")))
                failed = true;
            else if (previous)
                previous(type, context, message);
        });
    {
        QWidget probe;
        probe.setStyleSheet(sheet);
        probe.ensurePolished();
    }
    qInstallMessageHandler(previous);
    return !failed;
}

} // namespace

void SkinEngine::loadSkin(const QString& path, const QString& iniName)
{
    Q_UNUSED(iniName);
    const QString sheet = QString::fromUtf8(Fs::readFile(*m_env, path));
    if (!parsesAsStyleSheet(sheet))
        throw FsError({ErrorNumber::InvalidFileFormat, Found::BadContent, path});
    m_styleSheet = sheet;
}

int SkinEngine::optionWord()
{
    return m_optionWord;
}

void SkinEngine::setOptionWord(int word)
{
    m_optionWord = word;
}

void SkinEngine::setOption(int id, bool on)
{
    Q_UNUSED(id);
    Q_UNUSED(on);
}

void SkinEngine::applyWindow(QWidget* window)
{
    if (window)
        window->setStyleSheet(m_styleSheet);
}

} // namespace Platform
