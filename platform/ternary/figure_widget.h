// Shows a Figure inside a container widget: the drawing widget is made inside
// the container, placed at its top, centred, never larger than the container's
// interior, and the figure is laid out and drawn again whenever the widget's
// size changes (texts and markers keep their sizes in points).
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "platform/ternary/figure.h"

namespace velorin::ternary {

class FigureWidget : public QWidget {
public:
    FigureWidget(std::shared_ptr<const Figure> figure, QWidget* parent);
    const Figure& figure() const;
    // The figure's own size at 100 pixels per inch; the container may give less.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<const Figure> figure_;
    QImage cache_;  // the figure drawn at the widget's current size
};

// Makes a FigureWidget for `figure` inside `container` and shows it.
FigureWidget* showInWidget(std::shared_ptr<const Figure> figure, QWidget* container);

}  // namespace velorin::ternary
