#pragma once

// The graphics driver takes tens of milliseconds to load and set up (on Linux with software rendering, Mesa's
// driver and LLVM: about 30 ms in the dynamic loader alone), and Qt does it only when the first window is made,
// after the rest of start-up. Started at the top of main, a thread of its own loads it beside the rest of
// start-up, and the window finds it done.
namespace GraphicsWarmUp {

// Starts the work where there is some to do ahead: on Linux under a display (not for another platform plugin),
// nothing on Windows.
void start();
// Returns once that work is done, at once when none was started. Two set-ups of the driver at the same time are
// not safe: the first window is made only after this.
void wait();
// Lets go of what the work held (an EGL display of its own, without a window system); once the window has drawn,
// when the window's own context holds the driver.
void release();

} // namespace GraphicsWarmUp
