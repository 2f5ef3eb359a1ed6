#pragma once
// Column captions that stand whole. Windows give their list columns widths in pixels, chosen for
// one font; with a larger font, or a model that sets its columns anew, a caption would be cut or
// elided. A header kept here never lets a section with a caption become narrower than the header
// needs to show that caption (bold, as a highlighted section draws it): a narrower width, whether
// a window, a refilled model or the user's drag asks for it, becomes that width. A stretched
// section cannot be widened alone; its header then keeps all sections at that width at least, and
// the list scrolls instead of cutting.

class QHeaderView;
class QWidget;

// Keeps the header's captions whole from now on; calling it again for the same header does nothing.
void KeepCaptionsWhole(QHeaderView& header);

// Keeps the captions of every column header inside the window whole, each header taken when it
// first shows (then its font is the one it shows with; a list made or paged in later is taken too).
void KeepCaptionsWholeIn(QWidget& window);
