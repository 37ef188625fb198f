#pragma once

#include "platform/ui/skin_engine.h"

#include <QVariant>

#include <functional>
#include <vector>

// A skin engine that logs every call by the engine's dispatch identifier
// before doing its work, so a test can check what the start-up asked and in
// which order.
class RecordingSkinEngine : public Platform::SkinEngine {
public:
    enum Dispatch { OptionWordId = 1, LoadSkinId = 2, ApplyWindowId = 3 };

    using SkinEngine::SkinEngine;

    struct Call {
        int id;         // dispatch identifier; an option's own number
        QVariant value; // the argument (path and ini name, option value); none for a read
        bool isRead = false;
    };

    void loadSkin(const QString& path, const QString& iniName) override;
    int optionWord() override;
    void setOptionWord(int word) override;
    void setOption(int id, bool on) override;
    void applyWindow(QWidget* window) override;

    const std::vector<Call>& calls() const { return m_calls; }
    // Runs as each call starts (before its effect); it may throw.
    std::function<void(const Call&)> onCall;

private:
    void log(Call call);

    std::vector<Call> m_calls;
};
