/*
 * Shapes a top-level widget, either through the X shape extension at device-pixel resolution or
 * through QWidget::setMask in logical pixels. x11Connection picks the path: it returns Qt's
 * connection only where the shape extension is present. logicalRegion rounds each device rectangle
 * outward so that no drawn pixel falls outside the mask. fitsX11 drops rectangles whose corners do
 * not fit X's signed 16-bit coordinates.
 */
#include "platform/WindowShape.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>
#include <limits>
#include <vector>

namespace patchwell {
namespace {

/// The region in logical pixels: every logical pixel that a device pixel of it touches.
QRegion logicalRegion(const QRegion& devicePixels, double ratio)
{
    if (ratio == 1)
        return devicePixels;
    QRegion logical;
    for (const QRect& r : devicePixels) {
        // With ratio 1.5, device columns 3 to 5 give left floor(3/1.5)=2 and right ceil(6/1.5)=4,
        // which is logical columns 2 to 3, width 2.
        const int left = int(std::floor(r.left() / ratio));
        const int top = int(std::floor(r.top() / ratio));
        const int right = int(std::ceil((r.right() + 1) / ratio));
        const int bottom = int(std::ceil((r.bottom() + 1) / ratio));
        logical += QRect(left, top, right - left, bottom - top);
    }
    return logical;
}

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(x11->connection(), &xcb_shape_id);
    return shape && shape->present ? x11->connection() : nullptr;
}

bool fitsX11(const QRect& r)
{
    constexpr int low = std::numeric_limits<int16_t>::min();
    constexpr int high = std::numeric_limits<int16_t>::max();
    return r.left() >= low && r.top() >= low && r.right() <= high && r.bottom() <= high;
}

} // namespace

void SetWindowShape(QWidget* window, const QRegion& devicePixels, double devicePixelRatio)
{
    if (window == nullptr || devicePixels.isEmpty())
        return;
    // A ratio that is zero, negative, NaN or infinite falls back to 1, which uses the region as
    // given.
    const double ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        window->setMask(logicalRegion(devicePixels, ratio));
        return;
    }
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(std::size_t(devicePixels.rectCount()));
    for (const QRect& r : devicePixels) {
        // A rectangle outside the 16-bit range is left out of the shape.
        if (!fitsX11(r))
            continue;
        rects.push_back(xcb_rectangle_t{int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    }
    const auto id = xcb_window_t(window->winId());
    // SO_SET replaces the whole bounding shape; the 0,0 offset places the rectangles relative to
    // the window's origin.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                         uint32_t(rects.size()), rects.data());
    xcb_flush(connection);
}

} // namespace patchwell
