#include "pages/video/gestures/lesson_keys.h"

#include "pages/video/gestures/lesson_gesture_target.h"
#include "pages/video/gestures/lesson_layers.h"
#include "pages/video/gestures/video_surface_gestures.h"

LessonKeys::LessonKeys(QObject *parent) : QObject(parent) {}

void LessonKeys::setController(QObject *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit controllerChanged();
}

VideoSurfaceGestures *LessonKeys::videoSurface() const
{
    return m_surface;
}

void LessonKeys::setVideoSurface(VideoSurfaceGestures *surface)
{
    if (m_surface == surface)
        return;
    m_surface = surface;
    emit videoSurfaceChanged();
}

QList<QObject *> LessonKeys::layers() const
{
    QList<QObject *> list;
    for (const QPointer<QObject> &layer : m_layers)
        if (layer)
            list << layer.data();
    return list;
}

void LessonKeys::setLayers(const QList<QObject *> &layers)
{
    m_layers.clear();
    for (QObject *layer : layers)
        m_layers << QPointer<QObject>(layer);
    emit layersChanged();
}

QVariantList LessonKeys::layerList() const
{
    QVariantList list;
    for (QObject *layer : layers())
        list << QVariant::fromValue(layer);
    return list;
}

void LessonKeys::setLayerList(const QVariantList &layers)
{
    QList<QObject *> objects;
    for (const QVariant &layer : layers)
        if (QObject *object = layer.value<QObject *>())
            objects << object;
    setLayers(objects);
}

LessonGestureTarget *LessonKeys::lesson() const
{
    return m_disposed ? nullptr : lessonGestureTarget(m_controller);
}

bool LessonKeys::keyPressed(int key, int modifiers, const QString &text, bool autoRepeat)
{
    if (m_disposed)
        return false;
    // A key held down would step through the whole lesson, or blank the screen and bring it back at once.
    if (autoRepeat)
        return m_blank != NotBlank || LessonKeyMap::actionFor(key, Qt::KeyboardModifiers(modifiers), text)
                                          != LessonKeyMap::Action::None;
    // Any key brings the lesson back, and does nothing else.
    if (m_blank != NotBlank) {
        endBlank();
        return true;
    }
    const LessonKeyMap::Action action = LessonKeyMap::actionFor(key, Qt::KeyboardModifiers(modifiers), text);
    apply(action);
    return action != LessonKeyMap::Action::None;
}

void LessonKeys::apply(LessonKeyMap::Action action)
{
    LessonGestureTarget *l = lesson();
    if (!l)
        return;
    using A = LessonKeyMap::Action;
    switch (action) {
    case A::Next:
        l->gestureStep(1);
        break;
    case A::Previous:
        l->gestureStep(-1);
        break;
    case A::PlayPause:
        playOrPause();
        break;
    case A::BlackOut:
        startBlank(Black);
        break;
    case A::WhiteOut:
        startBlank(White);
        break;
    case A::CloseTop:
        closeTop();
        break;
    case A::Nothing:
    case A::None:
        break;
    }
}

void LessonKeys::playOrPause()
{
    LessonGestureTarget *l = lesson();
    // Only the video surface plays or pauses on a double tap; the other views do nothing with one.
    if (!l || !l->gestureShowsVideo())
        return;
    if (m_surface && m_surface->active()) {
        m_surface->togglePlayPause();
        return;
    }
    if (l->gestureIsPlaying()) {
        l->gesturePause();
        l->gestureSetShowPlayButton(true);
    } else {
        l->gesturePlay();
        l->gestureSetShowPlayButton(false);
    }
}

void LessonKeys::startBlank(Blank colour)
{
    LessonGestureTarget *l = lesson();
    if (!l)
        return;
    m_resumeAfterBlank = l->gestureIsPlaying();
    if (m_resumeAfterBlank)
        l->gesturePause();
    setBlank(colour);
}

void LessonKeys::endBlank()
{
    if (m_blank == NotBlank)
        return;
    setBlank(NotBlank);
    const bool resume = m_resumeAfterBlank;
    m_resumeAfterBlank = false;
    // Still on the video that was playing: it plays on. A step or a closed lesson meanwhile leaves it alone.
    LessonGestureTarget *l = lesson();
    if (resume && l && l->gestureShowsVideo() && !l->gestureIsPlaying())
        l->gesturePlay();
}

void LessonKeys::closeTop()
{
    for (LessonLayers::Layer layer : LessonLayers::kTopDown) {
        for (const QPointer<QObject> &holder : m_layers) {
            auto *layers = holder ? qobject_cast<LessonLayers *>(holder.data()) : nullptr;
            if (layers && layers->closeLayer(layer))
                return;
        }
    }
}

void LessonKeys::setBlank(Blank blank)
{
    if (m_blank == blank)
        return;
    m_blank = blank;
    emit blankChanged();
}

void LessonKeys::dispose()
{
    m_disposed = true;
    m_resumeAfterBlank = false;
    setBlank(NotBlank);
}
