#include "pages/video/gestures/gesture_types.h"

#include "pages/video/gestures/lesson_keys.h"
#include "pages/video/gestures/lesson_page_gestures.h"
#include "pages/video/gestures/level_adjuster.h"
#include "pages/video/gestures/level_format.h"
#include "pages/video/gestures/pointer_tracker.h"
#include "pages/video/gestures/seek_drag.h"
#include "pages/video/gestures/tap_window.h"
#include "pages/video/gestures/two_finger_swipe.h"
#include "pages/video/gestures/video_surface_gestures.h"

#include <QQmlEngine>

void registerVideoGestureTypes()
{
    qmlRegisterType<TapWindow>("Quorin", 1, 0, "TapWindow");
    qmlRegisterType<PointerTracker>("Quorin", 1, 0, "PointerTracker");
    qmlRegisterType<TwoFingerSwipe>("Quorin", 1, 0, "TwoFingerSwipe");
    qmlRegisterType<LevelAdjuster>("Quorin", 1, 0, "LevelAdjuster");
    qmlRegisterType<SeekDrag>("Quorin", 1, 0, "SeekDrag");
    qmlRegisterType<VideoSurfaceGestures>("Quorin", 1, 0, "VideoSurfaceGestures");
    qmlRegisterType<LessonPageGestures>("Quorin", 1, 0, "LessonPageGestures");
    qmlRegisterType<LessonKeys>("Quorin", 1, 0, "LessonKeys");
    static LevelFormatHelper helper;
    qmlRegisterSingletonInstance<LevelFormatHelper>("Quorin", 1, 0, "LevelFormat", &helper);
}
