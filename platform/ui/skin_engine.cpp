#include "platform/ui/skin_engine.h"

#include "platform/file_system.h"

#include <QWidget>

namespace Platform {

void SkinEngine::log(Call call)
{
    m_calls.push_back(call);
    if (onCall)
        onCall(m_calls.back());
}

void SkinEngine::loadSkin(const QString& path, const QString& iniName)
{
    log({LoadSkinId, QVariant(QStringList{path, iniName})});
    const QByteArray bytes = Fs::readFile(path);
    m_styleSheet = QString::fromUtf8(bytes);
}

int SkinEngine::optionWord()
{
    log({OptionWordId, QVariant(), true});
    return m_optionWord;
}

void SkinEngine::setOptionWord(int word)
{
    log({OptionWordId, QVariant(word)});
    m_optionWord = word;
}

void SkinEngine::setOption(int id, bool on)
{
    log({id, QVariant(on)});
    for (auto& o : m_options) {
        if (o.first == id) {
            o.second = on;
            return;
        }
    }
    m_options.emplace_back(id, on);
}

bool SkinEngine::option(int id) const
{
    for (const auto& o : m_options) {
        if (o.first == id)
            return o.second;
    }
    return false;
}

void SkinEngine::applyWindow(QWidget* window)
{
    log({ApplyWindowId, QVariant::fromValue(static_cast<void*>(window))});
    if (window)
        window->setStyleSheet(m_styleSheet);
}

} // namespace Platform
