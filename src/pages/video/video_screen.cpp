#include "pages/video/video_screen.h"

#include "app/navigator.h"
#include "pages/video/gestures/gesture_types.h"
#include "pages/video/gif/video_gif_widget.h"
#include "pages/video/hint/lesson_hint.h"
#include "pages/video/painters/painter_types.h"
#include "pages/video/tools/tool_types.h"
#include "pages/video/video_controller.h"
#include "platform/mpv_library.h"

void registerVideoScreen()
{
    Navigator::registerRoute(QStringLiteral("video"), QUrl(QStringLiteral("qrc:/qml/pages/video/VideoPage.qml")));
    registerVideoGestureTypes();
    registerVideoPainterTypes();
    registerLessonToolTypes();
    registerVideoGifTypes();
    registerLessonHintTypes();
    registerVideoTypes();
    // The player's library (libmpv and the two hundred libraries it brings) is loaded in the background once the
    // teacher has signed in: the sign-in screen does not start up with it, and the first lesson does not wait.
    QObject::connect(Navigator::instance(), &Navigator::topChanged, Navigator::instance(), [] {
        if (Navigator::instance()->topName() == QLatin1String("home"))
            MpvLibrary::preload();
    });
}
