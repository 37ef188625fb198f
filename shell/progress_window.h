#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;
namespace Platform {
class WindowServices;
}

namespace Shell {

// When the progress window opens (counted from the work's first report) and
// how often it is brought up to date.
struct ProgressTiming {
    std::chrono::milliseconds showAfter{500};
    std::chrono::milliseconds refresh{40};
    // How often the line changes at most: painting a new one takes about
    // half a millisecond, letting window events run without one a
    // twentieth of that. Ten a second is more than anyone reads.
    std::chrono::milliseconds lineEvery{100};
    // The clock is read once in this many reports: a run reports every
    // folder, some hundred thousand a second on a local disk.
    int reportsPerClockRead = 32;
    // Milliseconds since any fixed start; the monotonic clock when empty.
    std::function<qint64()> clock;
};

// A small window for work that takes a while: one line of progress and Stop.
// It opens only once the work has lasted `showAfter` (what comes before the
// work, such as a dialog, does not count), modal to its owner, so
// the owner keeps painting but takes no input while the work goes on. Stop,
// Escape and the window's close button only ask for a stop; the work asks
// stopRequested() and ends itself.
class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    ProgressWindow(QWidget* owner, const QString& title, Platform::WindowServices& services,
                   const ProgressTiming& timing = {});

    // From the work's progress hook, as often as it likes: at most once a
    // `refresh` opens the window when it is time and lets window events run
    // while it is open; at most once a `lineEvery` it takes the line from
    // text().
    template <typename Text> void tick(const Text& text)
    {
        if (++m_reports < m_timing.reportsPerClockRead)
            return;
        m_reports = 0;
        if (!due())
            return;
        if (lineDue())
            setLine(text());
        refresh();
    }
    bool stopRequested() const { return m_stopRequested; }
    // Closed before a box opens; the next tick opens it again.
    void closeForBox();

    QLabel* line() const { return m_line; }
    QPushButton* stopButton() const { return m_stop; }

public slots:
    void requestStop();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    qint64 now() const;
    bool due();
    bool lineDue();
    void setLine(const QString& text);
    void refresh();

    Platform::WindowServices& m_services;
    ProgressTiming m_timing;
    QElapsedTimer m_started;
    int m_reports = 0;
    qint64 m_origin = -1; // the first report's time
    qint64 m_nextTick = 0;
    qint64 m_lastTick = 0;
    qint64 m_nextLine = 0;
    bool m_stopRequested = false;
    QLabel* m_line = nullptr;
    QPushButton* m_stop = nullptr;
};

} // namespace Shell
