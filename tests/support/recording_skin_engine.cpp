/*
 * Each override records a Call through log and only then forwards to the Platform::SkinEngine
 * base, so the log holds the call even when the base's work fails, and a throwing onCall stops the
 * call before the base runs.
 */
#include "support/recording_skin_engine.h"

#include <QStringList>

void RecordingSkinEngine::log(Call call)
{
    m_calls.push_back(std::move(call));
    // The call is stored before the hook runs, so the hook already finds it at the end of calls().
    if (onCall)
        onCall(m_calls.back());
}

void RecordingSkinEngine::loadSkin(const QString& path, const QString& iniName)
{
    log({LoadSkinId, QVariant(QStringList{path, iniName})});
    SkinEngine::loadSkin(path, iniName);
}

int RecordingSkinEngine::optionWord()
{
    // Reads and writes of the option word share one id; isRead is what sets the read apart.
    log({OptionWordId, QVariant(), true});
    return SkinEngine::optionWord();
}

void RecordingSkinEngine::setOptionWord(int word)
{
    log({OptionWordId, QVariant(word)});
    SkinEngine::setOptionWord(word);
}

void RecordingSkinEngine::setOption(int id, bool on)
{
    // An option is logged under its own number, so these ids sit next to the enum's dispatch ids.
    log({id, QVariant(on)});
    SkinEngine::setOption(id, on);
}

void RecordingSkinEngine::applyWindow(QWidget* window)
{
    // The window is stored as a bare pointer, good only for comparing identity.
    log({ApplyWindowId, QVariant::fromValue(static_cast<void*>(window))});
    SkinEngine::applyWindow(window);
}
