#include "TickSlider.h"

#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

namespace vantorix {

namespace {
class TickValues : public QWidget {
public:
    TickValues(QSlider* slider, int interval, QWidget* parent) : QWidget(parent), m_slider(slider), m_interval(interval) {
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
        const QRect handle = m_slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, m_slider);
        const int span = m_slider->width() - handle.width();
        for (int v = m_slider->minimum(); v <= m_slider->maximum(); v += m_interval) {
            const int x = QStyle::sliderPositionFromValue(opt.minimum, opt.maximum, v, span) + handle.width() / 2 +
                          m_slider->x() - x0();
            const QString text = QString::number(v);
            const int w = fontMetrics().horizontalAdvance(text);
            p.drawText(x - w / 2, fontMetrics().ascent(), text);
        }
    }

private:
    int x0() const { return x(); }
    QSlider* m_slider;
    int m_interval;
};
} // namespace

TickSlider::TickSlider(const QString& label, int minimum, int maximum, int tickInterval, int length, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    // Room for the first and last tick values, which stand centred under the slider ends.
    layout->setContentsMargins(2, 0, 14, 0);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(label, this));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(minimum, maximum);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(tickInterval);
    m_slider->setTickInterval(tickInterval);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setFixedWidth(length);
    layout->addWidget(m_slider);
    layout->addWidget(new TickValues(m_slider, tickInterval, this));
}

} // namespace vantorix
