// The one geometry rule of every window: the positions and sizes a window gives its controls
// are where they start, but no control stays smaller than its size hint and no caption wider
// than its control. A control placed by hand grows to its hint and pushes the controls right
// of it or below it along; a fixed size smaller than what a layout needs is raised to it; a
// container grows to hold its children and the window grows last. Hidden controls take no
// room. showChildWindow() applies it to every window it shows; a window that changes its mode
// or its captions while shown calls fitToContents() again.
#pragma once

class QWidget;

namespace kiv::windows {

// Applies the rule to window and everything in it; a shown sub-window's frame follows.
void fitToContents(QWidget* window);

// Controls whose children are their own parts, never fitted one by one.
bool isComposite(const QWidget* w);

} // namespace kiv::windows
