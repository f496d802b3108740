#include "platform/platform_types.h"

#include "platform/mpv_video_item.h"
#include "platform/player.h"

#include <QQmlEngine>

void registerPlatformTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterUncreatableType<Player>("Quorin.Platform", 1, 0, "Player",
                                       QStringLiteral("players are created by their controller"));
    qmlRegisterType<MpvVideoItem>("Quorin.Platform", 1, 0, "MpvVideoItem");
}
