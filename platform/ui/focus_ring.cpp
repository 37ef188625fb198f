/*
 * Draws a ring around whichever control of a window has the focus, coloured to stand out from the
 * window's background. Each FocusRing is a child of its window that listens to the application's
 * focus changes, moves and masks itself to a frame just outside the newly focused control, and
 * paints with focusRingColor of the window's palette. When the focus leaves the window, the ring
 * hides. contrastRatio compares the relative luminance that channel and luminance compute.
 */
#include "platform/ui/focus_ring.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace Platform {

namespace {

// Pixels between the control's edge and the ring's outer edge.
constexpr int kRingOutset = 3;
// The mask's hole is inset by this, so the ring fills the outer 2 of the 3 outset pixels, leaving
// a 1-pixel gap to the control.
constexpr int kRingWidth = 2;
// What reads as a visible boundary against its surroundings.
constexpr double kEnoughContrast = 3.0;

double channel(double c)
{
    // Linearises an sRGB component in 0..1; for example, 0.5 gives about 0.214.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        // With the ring as context, the connection ends when the ring is destroyed along with its
        // window.
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { follow(now); });
    }

private:
    void follow(QWidget* control)
    {
        QWidget* window = parentWidget();
        if (!control || control == window || control == this || !window->isAncestorOf(control)) {
            hide();
            return;
        }
        // A control at (10,20) sized 100x30 gives a ring at (7,17) sized 106x36.
        const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
        const QRect outer = place.adjusted(-kRingOutset, -kRingOutset, kRingOutset, kRingOutset);
        setGeometry(outer);
        // Only the ring itself covers anything.
        const QRect local = rect();
        setMask(QRegion(local) -
                QRegion(local.adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth)));
        // Puts the ring above siblings that would otherwise cover it.
        raise();
        show();
        update();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), focusRingColor(parentWidget()->palette()));
    }
};

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Black against white gives (1+0.05)/(0+0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor focusRingColor(const QPalette& palette)
{
    const QColor background = palette.color(QPalette::Window);
    const QColor highlight = palette.color(QPalette::Highlight);
    if (contrastRatio(highlight, background) >= kEnoughContrast)
        return highlight;
    QColor best = palette.color(QPalette::WindowText);
    for (const QColor c : {QColor(Qt::black), QColor(Qt::white)}) {
        // Strictly greater, so on a tie the text colour is kept.
        if (contrastRatio(c, background) > contrastRatio(best, background))
            best = c;
    }
    return best;
}

void showFocusRing(QWidget* window)
{
    // The window owns the ring as its parent.
    new FocusRing(window);
}

} // namespace Platform
