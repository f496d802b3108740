#include "pages/video/video_screen.h"

#include "app/navigator.h"
#include "components/solution_html/tex_service.h"
#include "pages/video/gestures/gesture_types.h"
#include "pages/video/gif/video_gif_widget.h"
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
    registerVideoTypes();
    // Only a lesson shows formulas (its exercises and questions). The typesetter warms up on its
    // low-priority thread once a lesson is open, so that neither the sign-in screen pays for it
    // in memory nor the lesson's first picture waits for it.
    QObject::connect(Navigator::instance(), &Navigator::topChanged, TexService::instance(), [] {
        if (Navigator::instance()->topName() == QLatin1String("video"))
            TexService::instance()->start();
    });
    // The player's library (libmpv and the two hundred libraries it brings) is loaded in the background once the
    // teacher has signed in: the sign-in screen does not start up with it, and the first lesson does not wait.
    QObject::connect(Navigator::instance(), &Navigator::topChanged, Navigator::instance(), [] {
        if (Navigator::instance()->topName() == QLatin1String("home"))
            MpvLibrary::preload();
    });
}
