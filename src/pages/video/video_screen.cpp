#include "pages/video/video_screen.h"

#include "app/navigator.h"
#include "pages/video/gestures/gesture_types.h"
#include "pages/video/gif/video_gif_widget.h"
#include "pages/video/painters/painter_types.h"
#include "pages/video/video_controller.h"

void registerVideoScreen()
{
    Navigator::registerRoute(QStringLiteral("video"), QUrl(QStringLiteral("qrc:/qml/pages/video/VideoPage.qml")));
    registerVideoGestureTypes();
    registerVideoPainterTypes();
    registerVideoGifTypes();
    registerVideoTypes();
}
