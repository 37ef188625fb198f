#pragma once

#include "platform/fs_error.h"
#include "platform/window_services.h"

#include <QString>

#include <exception>
#include <new>

namespace Core {

// The error report's text: the description, CR LF, "in <location> at line
// <label>", two CRs and the request to mail a screenshot.
QString errorReportText(const QString& description, const QString& location, int label);

// Runs the labelled steps of one trapped procedure. A step that throws shows
// the error report and the procedure goes on with its next step.
class ErrorTrap {
public:
    // location: window or module and procedure, e.g. "Form1.PushButton2_Click".
    ErrorTrap(Platform::WindowServices& services, const QString& location,
              const QString& prefix = QString());

    // Runs one step. False when it failed (the report has been shown).
    template <typename F> bool step(int label, F&& f)
    {
        try {
            f();
            return true;
        } catch (const Platform::FsError& e) {
            report(e.description(), label);
        } catch (const std::bad_alloc&) {
            report(QStringLiteral("Out of memory"), label);
        } catch (const std::exception& e) {
            report(QString::fromLocal8Bit(e.what()), label);
        } catch (...) {
            report(QStringLiteral("Application-defined or object-defined error"), label);
        }
        return false;
    }

    void report(const QString& description, int label);
    const QString& location() const { return m_location; }

private:
    Platform::WindowServices& m_services;
    QString m_location;
};

} // namespace Core
