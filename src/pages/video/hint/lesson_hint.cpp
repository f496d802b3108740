#include "pages/video/hint/lesson_hint.h"

#include "utils/storage_service.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlEngine>

LessonHint::LessonHint(QObject *parent) : QObject(parent) {}

LessonHint::~LessonHint()
{
    if (m_watching)
        QCoreApplication::instance()->removeEventFilter(this);
}

void LessonHint::lessonShown()
{
    if (m_shown || StorageService::getBool(kSeenKey).value_or(false))
        return;
    setShown(true);
    // Input anywhere counts: on the ring, the timer panel or a key of a presenter remote as much as on the picture.
    if (!m_watching && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_watching = true;
    }
}

void LessonHint::dismiss()
{
    if (m_watching) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_watching = false;
    }
    if (!m_shown)
        return;
    setShown(false);
    StorageService::setBool(kSeenKey, true);
    StorageService::flush();
}

bool LessonHint::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::MouseButtonPress:
    case QEvent::TabletPress:
    case QEvent::KeyPress:
        // Seen by the application before any window or item; the input goes on to them as it would have.
        dismiss();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void LessonHint::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

void registerLessonHintTypes()
{
    qmlRegisterType<LessonHint>("Quorin", 1, 0, "LessonHint");
}
