#pragma once

#include "platform/fs_error.h"
#include "platform/window_services.h"

#include <QString>

#include <exception>
#include <new>
#include <optional>
#include <type_traits>

namespace Core {

// The error report's text: the description, CR LF, "in <location> at line
// <label>", two CRs and the request to mail a screenshot.
QString errorReportText(const QString& description, const QString& location, int label);

// A step's label as the report shows it: a number, or a value of the
// procedure's own enum of steps.
struct StepLabel {
    int value;
    constexpr StepLabel(int label) : value(label) {}
    template <typename E>
    requires std::is_enum_v<E>
    constexpr StepLabel(E label) : value(static_cast<int>(label)) {}
};

// What a yes/no test whose step failed answers, and so which branch the
// procedure takes after the report.
enum class Failure : bool { CountsAsNo = false, CountsAsYes = true };

// Runs the labelled steps of one trapped procedure. A step that throws shows
// the error report and the procedure goes on with its next step.
class ErrorTrap {
public:
    // location: window or module and procedure, e.g. "AddFolder.GetSubDirectories2016",
    // as the caller names it.
    ErrorTrap(Platform::WindowServices& services, const QString& location,
              const QString& prefix = QString());

    // Runs one step. False when it failed (the report has been shown).
    template <typename F> bool step(StepLabel label, F&& f)
    {
        try {
            f();
            return true;
        } catch (const Platform::FsError& e) {
            report(e.description(), label.value);
            m_lastFailure = e.failure();
        } catch (const std::bad_alloc&) {
            report(QStringLiteral("Out of memory"), label.value);
        } catch (const std::exception& e) {
            report(QString::fromLocal8Bit(e.what()), label.value);
        } catch (...) {
            report(QStringLiteral("Application-defined or object-defined error"), label.value);
        }
        return false;
    }

    // Runs a yes/no test as one step: its answer, or the answer `failure`
    // names when the step failed.
    template <typename F> bool test(StepLabel label, Failure failure, F&& f)
    {
        bool answer = static_cast<bool>(failure);
        step(label, [&] { answer = f(); });
        return answer;
    }

    void report(const QString& description, int label);
    const QString& location() const { return m_location; }
    // The description of the last report shown, for a summary at the end,
    // and what the file system found when the report was for its failure.
    const QString& lastDescription() const { return m_lastDescription; }
    const std::optional<Platform::FsFailure>& lastFailure() const { return m_lastFailure; }

private:
    Platform::WindowServices& m_services;
    QString m_location;
    QString m_lastDescription;
    std::optional<Platform::FsFailure> m_lastFailure;
};

} // namespace Core
