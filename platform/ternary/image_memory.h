// Room for large images in pages of their own, which the kernel is asked to
// back with huge pages. A render at the plot area's size fills 1.9 MB of
// fresh memory; in 4 KiB pages that is 460 page faults, which on a virtual
// machine cost more than painting the whole figure, and in one huge page it
// is one.
#pragma once

#include <QImage>
#include <QSize>

namespace velorin::ternary {

// An image of `size` in `format`, its pixels not yet set, like
// QImage(size, format). Large images lie in their own huge-page-aligned
// pages, given back when the last copy of the image goes.
QImage imageInOwnPages(QSize size, QImage::Format format);

}  // namespace velorin::ternary
