#pragma once
// The state of the Caps Lock indicator of the X server's keyboard.

// True while Caps Lock is on; false, too, where no X11 display is there to ask (offscreen, a
// Wayland session without XWayland).
bool CapsLockOn();
