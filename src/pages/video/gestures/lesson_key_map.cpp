#include "pages/video/gestures/lesson_key_map.h"

namespace LessonKeyMap {

Action actionFor(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return Action::None;
    switch (key) {
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_MediaNext:
        return Action::Next;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_MediaPrevious:
        return Action::Previous;
    case Qt::Key_Space:
    case Qt::Key_K:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause:
        return Action::PlayPause;
    case Qt::Key_B:
    case Qt::Key_Period:
        return Action::BlackOut;
    case Qt::Key_W:
        return Action::WhiteOut;
    case Qt::Key_Escape:
        return Action::CloseTop;
    case Qt::Key_F5:
        return Action::Nothing;
    default:
        break;
    }
    // A layout that types "." on another key.
    if (text == QLatin1String("."))
        return Action::BlackOut;
    return Action::None;
}

} // namespace LessonKeyMap
