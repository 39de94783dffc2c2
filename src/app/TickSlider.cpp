/*
 * Builds a labelled horizontal slider in three stacked rows: a caption, the slider itself inset on
 * both sides, and a strip that writes each tick value centred under its tick. The inset is half
 * the widest end value plus two pixels, so the outermost numbers have room to be drawn whole. The
 * value strip keeps no positions of its own. At each paint it reads the slider's range, width,
 * handle size and offset, so the numbers follow the slider when the row is resized.
 */
#include "TickSlider.h"

#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace vantorix {

namespace {

// A slider that asks for its full length but gives way when its row is narrower.
class LongSlider : public QSlider {
  public:
    LongSlider(int length, QWidget* parent) : QSlider(Qt::Horizontal, parent), m_length(length) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The slider never gets narrower than the requested length or 200 pixels, whichever is
        // smaller. Between that and the requested length, the layout may squeeze it to fit a
        // narrow row.
        setMinimumWidth(std::min(length, 200));
    }
    // The hint takes its width from the requested length and its height from the style's own hint.
    QSize sizeHint() const override { return QSize(m_length, QSlider::sizeHint().height()); }

  private:
    int m_length;
};

// The tick values, each centred under its tick. It spans the whole TickSlider, wider than
// the slider by half the widest value on each side, so the end values are drawn whole.
class TickValues : public QWidget {
  public:
    TickValues(QSlider* slider, int interval, QWidget* parent)
        : QWidget(parent), m_slider(slider), m_interval(interval) {
        // The strip is exactly one line of text tall.
        setFixedHeight(fontMetrics().height());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOptionSlider opt;
        opt.initFrom(m_slider);
        opt.orientation = Qt::Horizontal;
        opt.minimum = m_slider->minimum();
        opt.maximum = m_slider->maximum();
        // The handle's rectangle is needed because the handle's left edge travels only over the
        // slider's width minus the handle width. Tick centres therefore sit half a handle in from
        // each end.
        const QRect handle =
            m_slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, m_slider);
        const int span = m_slider->width() - handle.width();
        // Both the slider and this strip are children of the TickSlider, so this is the slider's
        // left edge in the strip's coordinates. For example, with a side inset of 12 and the strip
        // at x = 0, origin is 12.
        const int origin = m_slider->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
        // Values are drawn from the minimum in steps of the interval, so the maximum is labelled
        // only when it falls on a step.
        for (int v = m_slider->minimum(); v <= m_slider->maximum(); v += m_interval) {
            // Worked example: for a range of 0 to 100 with a span of 300, the value 50 maps to
            // 150. Adding half of a 20-pixel handle and an origin of 12 gives 172.
            const int at = QStyle::sliderPositionFromValue(opt.minimum, opt.maximum, v, span) +
                           handle.width() / 2 + origin;
            const QString text = QString::number(v);
            const int w = fontMetrics().horizontalAdvance(text);
            // The baseline is placed at the ascent, so the text starts at the strip's top.
            p.drawText(at - w / 2, fontMetrics().ascent(), text);
        }
    }

  private:
    QSlider* m_slider;
    int m_interval;
};

} // namespace

TickSlider::TickSlider(const QString& label, int minimum, int maximum, int tickInterval, int length,
                       QWidget* parent)
    : QWidget(parent) {
    const int widestValue = std::max(fontMetrics().horizontalAdvance(QString::number(minimum)),
                                     fontMetrics().horizontalAdvance(QString::number(maximum)));
    // Worked example: if "100" is 21 pixels wide, the side inset is 21 / 2 + 2 = 12.
    const int side = widestValue / 2 + 2;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* caption = new QLabel(label, this);
    caption->setContentsMargins(2, 0, 0, 0);
    layout->addWidget(caption);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->setContentsMargins(side, 0, side, 0);
    m_slider = new LongSlider(length, this);
    m_slider->setRange(minimum, maximum);
    m_slider->setSingleStep(1);
    // The page step equals the tick interval, so paging moves the handle by one tick.
    m_slider->setPageStep(tickInterval);
    m_slider->setTickInterval(tickInterval);
    m_slider->setTickPosition(QSlider::TicksBelow);
    sliderRow->addWidget(m_slider);
    layout->addLayout(sliderRow);
    // The value strip is added to the outer layout rather than to the inset row, so it spans the
    // margins where the end values overhang.
    layout->addWidget(new TickValues(m_slider, tickInterval, this));
}

} // namespace vantorix
