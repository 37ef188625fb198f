#pragma once

#include "platform/environment.h"

#include <QString>

#include <memory>
#include <utility>

class QWidget;

namespace Platform {

// The skin engine: a Qt style sheet loaded from a skin file and applied to a
// window, with the option word and options the start-up switches on. The
// calls are virtual so that a test can watch their order.
class SkinEngine {
public:
    // The skin file's path translates with `env`.
    explicit SkinEngine(std::shared_ptr<const Environment> env) : m_env(std::move(env)) {}
    virtual ~SkinEngine() = default;

    // Reads the skin file (program notation); throws Platform::FsError when
    // it cannot be read or is not a style sheet Qt can parse (321 "Invalid
    // file format"), and keeps the previous skin then.
    virtual void loadSkin(const QString& path, const QString& iniName);
    virtual int optionWord();
    virtual void setOptionWord(int word);
    // A numbered option (5 and 10 at start-up). This engine has nothing
    // behind the numbers, so it accepts them and changes nothing.
    virtual void setOption(int id, bool on);
    // The loaded sheet becomes the window's style sheet.
    virtual void applyWindow(QWidget* window);

private:
    std::shared_ptr<const Environment> m_env;
    QString m_styleSheet;
    int m_optionWord = 0;
};

} // namespace Platform
