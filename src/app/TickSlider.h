#pragma once

#include <QWidget>

class QSlider;

namespace vantorix {

// A horizontal slider with a label above it and its tick values written below it.
class TickSlider : public QWidget {
    Q_OBJECT
  public:
    TickSlider(const QString& label, int minimum, int maximum, int tickInterval, int length,
               QWidget* parent = nullptr);
    QSlider* slider() const { return m_slider; }

  private:
    QSlider* m_slider;
};

} // namespace vantorix
