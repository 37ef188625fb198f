/*
 * Implements the progress dialog that tick() drives. due() paces refreshes from the first report,
 * lineDue() paces changes to the line, and refresh() shows the window and lets events run so Stop
 * can be pressed. Stop, Escape and a close by the user only set the stop flag and disable Stop;
 * the work polls stopRequested() and closes the window itself.
 */
#include "shell/progress_window.h"

#include "platform/window_services.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Shell {

ProgressWindow::ProgressWindow(QWidget* owner, const QString& title,
                               Platform::WindowServices& services, const ProgressTiming& timing)
    : QDialog(owner), m_services(services), m_timing(timing)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowTitle(title);
    // Window modality blocks input to the owner only, not to the rest of the application.
    setWindowModality(Qt::WindowModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    m_line = new QLabel(this);
    m_line->setObjectName(QStringLiteral("ProgressLine"));
    // Room for the longest line, so the window does not change size.
    m_line->setMinimumWidth(m_line->fontMetrics().horizontalAdvance(
        QStringLiteral("Looking through folders: 000,000,000 folders, 000,000,000 files")));
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName(QStringLiteral("StopButton"));
    // Stop does not become the default button when it has focus, so Enter does not press it.
    m_stop->setAutoDefault(false);
    connect(m_stop, &QPushButton::clicked, this, &ProgressWindow::requestStop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_stop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_line);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The fallback clock counts from construction, but the opening delay is still measured from
    // the first report in due().
    m_started.start();
}

qint64 ProgressWindow::now() const
{
    return m_timing.clock ? m_timing.clock() : m_started.elapsed();
}

bool ProgressWindow::due()
{
    const qint64 t = now();
    // This branch runs on the first call only. With the defaults, a first report at t=1000 sets
    // the first tick at 1500, so nothing shows during half a second of work.
    if (m_origin < 0) {
        m_origin = t;
        m_nextTick = t + m_timing.showAfter.count();
    }
    if (t < m_nextTick)
        return false;
    // Later ticks are spaced `refresh` apart from the moment each is served: a tick at 1500 sets
    // the next at 1540.
    m_lastTick = t;
    m_nextTick = t + m_timing.refresh.count();
    return true;
}

bool ProgressWindow::lineDue()
{
    // The window opens with the line as it is then.
    if (isVisible() && m_lastTick < m_nextLine)
        return false;
    m_nextLine = m_lastTick + m_timing.lineEvery.count();
    return true;
}

void ProgressWindow::setLine(const QString& text)
{
    m_line->setText(text);
}

void ProgressWindow::refresh()
{
    if (!isVisible()) {
        // Focus moves to Stop each time the window opens or reopens.
        show();
        m_stop->setFocus();
    }
    // The window and its owner paint, and Stop can be pressed.
    m_services.processEvents();
}

void ProgressWindow::closeForBox()
{
    hide();
}

void ProgressWindow::requestStop()
{
    m_stopRequested = true;
    m_stop->setEnabled(false);
}

void ProgressWindow::reject()
{
    // Escape arrives here; calling requestStop instead of QDialog::reject keeps the window open.
    requestStop();
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // The work closes the window when it ends; the user can only stop it.
    if (event->spontaneous()) {
        requestStop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace Shell
