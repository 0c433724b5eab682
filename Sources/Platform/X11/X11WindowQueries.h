#pragma once

#include <QRect>
#include <QtGlobal>
#include <optional>

namespace vimo::x11 {

// The answers behind Platform/WindowQueries.h, asked on the toolkit's own X connection: none or false outside X11.
// GUI thread only.
std::optional<QRect> viewableWindowRect(quintptr window);
bool isCompositingManagerRunning();

} // namespace vimo::x11
