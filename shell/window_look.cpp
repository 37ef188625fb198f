#include "shell/window_look.h"

#include <QColor>
#include <QGroupBox>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <qdrawutil.h>

namespace Shell {

namespace {

// The classic 3D face of push buttons, the one colour the design leaves to it.
const QColor kButtonFace(240, 240, 240);

class EtchedFrameStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_FrameGroupBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // The line runs at the height of the caption's middle and breaks
        // around the caption.
        const int top = option->fontMetrics.height() / 2;
        QRegion area(option->rect);
        if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
            QStyleOptionGroupBox caption;
            caption.initFrom(box);
            caption.text = box->title();
            caption.textAlignment = box->alignment();
            caption.subControls = SC_GroupBoxLabel | SC_GroupBoxFrame;
            area -= subControlRect(CC_GroupBox, &caption, SC_GroupBoxLabel, widget)
                        .adjusted(-2, 0, 2, 0);
        }
        painter->save();
        painter->setClipRegion(area);
        qDrawShadeRect(painter, option->rect.adjusted(0, top, 0, 0), option->palette, true, 1);
        painter->restore();
    }
};

} // namespace

QPalette designPalette()
{
    // From a light window colour Qt derives black text, white bases and the
    // button's light and dark edges, the same in every colour group.
    QPalette palette(kButtonFace, QColor(Qt::white));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(Qt::darkGray));
    return palette;
}

void drawFrameOnBackground(QGroupBox* frame)
{
    auto* style = new EtchedFrameStyle;
    style->setParent(frame);
    frame->setStyle(style);
}

} // namespace Shell
