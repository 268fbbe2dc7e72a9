#pragma once

class QWidget;

/// Window-order helper. (The program keeps no settings in a registry; the name is
/// the module's historical one.)
namespace patchwell {

/// Takes `window` out of the always-on-top band, so that message boxes and other
/// programs' windows can come in front of it. Position, size and visibility stay
/// as they are; a window that is not on top is left untouched. Null is ignored.
void SetNotTopmost(QWidget* window);

} // namespace patchwell
