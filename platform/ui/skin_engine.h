#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QWidget;

namespace Platform {

// The skin engine: a Qt style sheet loaded from a skin file and applied to a
// window, with the option word and options the start-up switches on. Every
// call is logged by its dispatch identifier, so the order can be checked.
class SkinEngine {
public:
    enum Dispatch { OptionWordId = 1, LoadSkinId = 2, ApplyWindowId = 3 };

    struct Call {
        int id;         // dispatch identifier
        QVariant value; // the argument (path, option value); none for a read
        bool isRead = false;
    };

    // Id 2. Reads the skin file (program notation); throws Platform::FsError
    // when it cannot be read, and keeps the previous skin then.
    void loadSkin(const QString& path, const QString& iniName);
    // Id 1, read and written.
    int optionWord();
    void setOptionWord(int word);
    // Any other property identifier (5 and 10 at start-up).
    void setOption(int id, bool on);
    bool option(int id) const;
    // Id 3: the loaded sheet becomes the window's style sheet.
    void applyWindow(QWidget* window);

    const QString& styleSheet() const { return m_styleSheet; }
    const std::vector<Call>& calls() const { return m_calls; }
    // Runs as each call starts (before its effect).
    std::function<void(const Call&)> onCall;

private:
    void log(Call call);

    QString m_styleSheet;
    int m_optionWord = 0;
    std::vector<std::pair<int, bool>> m_options;
    std::vector<Call> m_calls;
};

} // namespace Platform
