#pragma once

#include <QString>
#include <Qt>

// The keys of the lesson screen. A wireless presenter remote is a keyboard with a few keys (Page Down / Page Up,
// B or ".", F5, Escape); teachers also reach for the space bar and the arrows, and some remotes send media keys.
namespace LessonKeyMap {

enum class Action {
    None,      // not a lesson key
    Next,      // the next segment, by the swipe's step rule
    Previous,  // the previous segment
    PlayPause, // what a double tap on the view does
    BlackOut,  // the screen goes black until the next key or tap
    WhiteOut,  // the same in white
    CloseTop,  // closes what is open on top, one thing at a time
    Nothing,   // a presenter key taken and ignored (F5: start the show)
};

// The action of a key press: `key` a Qt::Key, `text` what it types. With Control, Alt or Meta held a key is none of
// these (no shortcut of the system is taken over); Shift and the keypad do not matter.
Action actionFor(int key, Qt::KeyboardModifiers modifiers, const QString &text = {});

} // namespace LessonKeyMap
