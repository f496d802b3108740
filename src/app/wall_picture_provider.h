#pragma once

#include <QQuickImageProvider>

// Whole-screen pictures ("image://wall/assets/images/home_bg.png" for qrc:/assets/images/home_bg.png).
// A 1920 × 1080 photograph costs 8 MB decoded and as much again as a texture; a plain Image keeps
// both for as long as it shows the picture. These hand their pixels to the graphics side and let
// go of them: the texture is all that stays. Should the scene graph ask for the texture again (a
// lost graphics context), the picture is decoded anew from the resource.
class WallPictureProvider : public QQuickImageProvider
{
public:
    static constexpr const char *kId = "wall";

    WallPictureProvider();

    // `id` names a picture under the program's resources (the path after "qrc:/"); anything
    // that does not name one gives a null factory, which the Image reports as an error.
    QQuickTextureFactory *requestTexture(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The decoded picture, at `requestedSize` when it is valid (aspect kept); null when `id`
    // names no picture under the resources.
    static QImage decode(const QString &id, const QSize &requestedSize);

    // Starts decoding a picture on a pool thread, so that the screen that shows it first finds it
    // (nearly) done instead of decoding it on the UI thread while its first frame waits. The
    // first request for that picture at that size takes the result; dropAhead lets go of
    // whatever was decoded ahead and not asked for.
    static void decodeAhead(const QString &id, const QSize &requestedSize = {});
    static void dropAhead();
};
