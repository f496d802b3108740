#pragma once

#include "pages/video/gestures/lesson_key_map.h"
#include "pages/video/gestures/video_surface_gestures.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

class LessonGestureTarget;

// The lesson screen's keys in one place: the screen hands every key press here and this object turns it into the
// operations the gestures and the ring use. A step goes through the swipe's step rule (the same toasts at the ends);
// space plays or pauses the video as a double tap on it does, with its feedback, and does nothing on a slide, an
// exercise or a question activity (where a double tap does nothing either); B, "." and W blank the screen, black or
// white, with the video paused, until the next key or tap puts the lesson back as it was; Escape closes the topmost
// of what is open over the lesson and never leaves it. No key answers a question. Held keys repeat nothing.
class LessonKeys : public QObject
{
    Q_OBJECT
    // The lesson (a QObject implementing LessonGestureTarget, normally the lesson controller).
    Q_PROPERTY(QObject *controller READ controller WRITE setController NOTIFY controllerChanged)
    // The gestures of the video surface now shown, or null while another view is shown.
    Q_PROPERTY(VideoSurfaceGestures *videoSurface READ videoSurface WRITE setVideoSurface NOTIFY videoSurfaceChanged)
    // The holders of what can lie open over the lesson (QObjects implementing LessonLayers).
    Q_PROPERTY(QVariantList layers READ layerList WRITE setLayerList NOTIFY layersChanged)
    Q_PROPERTY(Blank blank READ blank NOTIFY blankChanged)

public:
    enum Blank { NotBlank, Black, White };
    Q_ENUM(Blank)

    explicit LessonKeys(QObject *parent = nullptr);

    QObject *controller() const { return m_controller; }
    void setController(QObject *controller);
    VideoSurfaceGestures *videoSurface() const;
    void setVideoSurface(VideoSurfaceGestures *surface);
    QList<QObject *> layers() const;
    void setLayers(const QList<QObject *> &layers);
    QVariantList layerList() const;
    void setLayerList(const QVariantList &layers);
    Blank blank() const { return m_blank; }

    // A key press on the lesson screen (`modifiers` as Qt::KeyboardModifiers). True when it was a lesson key or it
    // ended a blank screen; every other key is to be swallowed by the screen all the same.
    Q_INVOKABLE bool keyPressed(int key, int modifiers, const QString &text, bool autoRepeat);
    // A tap on the blanked screen: the lesson comes back.
    Q_INVOKABLE void endBlank();
    // The screen is closing: a blank ends without resuming anything, and later keys do nothing.
    Q_INVOKABLE void dispose();

signals:
    void controllerChanged();
    void videoSurfaceChanged();
    void layersChanged();
    void blankChanged();

private:
    LessonGestureTarget *lesson() const;
    void apply(LessonKeyMap::Action action);
    void playOrPause();
    void startBlank(Blank colour);
    void closeTop();
    void setBlank(Blank blank);

    QPointer<QObject> m_controller;
    QPointer<VideoSurfaceGestures> m_surface;
    QList<QPointer<QObject>> m_layers;
    Blank m_blank = NotBlank;
    // The video was playing when the screen was blanked: it plays on when the lesson comes back.
    bool m_resumeAfterBlank = false;
    bool m_disposed = false;
};
