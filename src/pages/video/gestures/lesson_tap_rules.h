#pragma once

#include "pages/video/gestures/lesson_gesture_target.h"

// The tap actions every lesson view shares (the video surface, the page around the other views, and the tool
// overlay to come). A double tap differs per view and stays with it.
namespace LessonTapRules {

// A triple tap opens the teacher's countdown with this many seconds.
inline constexpr int kTripleTapTimerSeconds = 180;

// A single tap hides the tool ring and the catalog panel.
inline void singleTap(LessonGestureTarget *lesson)
{
    if (lesson)
        lesson->gestureHideTools();
}

// A triple tap pauses the lesson and opens the countdown, closable, with kTripleTapTimerSeconds.
inline void tripleTap(LessonGestureTarget *lesson)
{
    if (!lesson)
        return;
    lesson->gesturePause();
    lesson->gestureOpenTimer(kTripleTapTimerSeconds, true);
}

} // namespace LessonTapRules
