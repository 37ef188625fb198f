#pragma once

#include <QString>

// The locations the window passes down for the operations' error reports,
// for tests and benchmarks that run an operation without the window.
namespace ReportAt {

inline const QString kHelp = QStringLiteral("Form1.PushButton1_Click");
inline const QString kCreation = QStringLiteral("Form1.PushButton2_Click");
inline const QString kAddAll = QStringLiteral("Form1.PushButton3_Click");
inline const QString kAddFiles = QStringLiteral("Form1.PushButton4_Click");

} // namespace ReportAt
