#pragma once

#include <Qt>

class QString;
class QWidget;

namespace patchwell::assistant {

/// The assistant's windows (the character and its balloon): frameless, above
/// other windows, never taking the focus.
inline constexpr Qt::WindowFlags kAssistantWindowFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

/// Names an assistant window and sets what every one of them needs: shown
/// without being activated, no focus, no system background (it paints itself).
void prepareAssistantWindow(QWidget* window, const QString& objectName);

} // namespace patchwell::assistant
