#include "platform/ui/skin_engine.h"

#include "platform/file_system.h"

#include <QWidget>

namespace Platform {

void SkinEngine::loadSkin(const QString& path, const QString& iniName)
{
    Q_UNUSED(iniName);
    const QByteArray bytes = Fs::readFile(path);
    m_styleSheet = QString::fromUtf8(bytes);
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
