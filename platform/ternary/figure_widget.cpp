#include "platform/ternary/figure_widget.h"

#include <QBoxLayout>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

namespace velorin::ternary {

FigureWidget::FigureWidget(std::shared_ptr<const Figure> figure, QWidget* parent)
    : QWidget(parent), figure_(std::move(figure)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

const Figure& FigureWidget::figure() const { return *figure_; }

QSize FigureWidget::sizeHint() const {
    return QSize(static_cast<int>(std::lround(figure_->widthInches() * kPixelsPerInch)),
                 static_cast<int>(std::lround(figure_->heightInches() * kPixelsPerInch)));
}

QSize FigureWidget::minimumSizeHint() const { return QSize(1, 1); }

void FigureWidget::resizeEvent(QResizeEvent* event) {
    cache_ = QImage();  // laid out again at the new size on the next paint
    QWidget::resizeEvent(event);
}

void FigureWidget::paintEvent(QPaintEvent*) {
    const double ratio = devicePixelRatioF();
    const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
    if (cache_.size() != pixels || cache_.devicePixelRatio() != ratio) {
        cache_ = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        cache_.setDevicePixelRatio(ratio);
        cache_.fill(Qt::white);
        QPainter painter(&cache_);
        figure_->render(painter, size());
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), cache_);
}

FigureWidget* showInWidget(std::shared_ptr<const Figure> figure, QWidget* container) {
    auto* widget = new FigureWidget(std::move(figure), container);
    const Qt::Alignment topCentre = Qt::AlignTop | Qt::AlignHCenter;
    QLayout* layout = container->layout();
    if (!layout) {
        auto* box = new QVBoxLayout(container);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        layout = box;
    }
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        box->addWidget(widget, 0, topCentre);
    } else {
        layout->addWidget(widget);
        layout->setAlignment(widget, topCentre);
    }
    layout->activate();
    widget->show();
    return widget;
}

}  // namespace velorin::ternary
