#pragma once

#include <QObject>

// The first-lesson hint: every tool of the lesson screen lies behind a long press and nothing on the screen says so.
// The first time a lesson opens on this machine the screen shows how to reach the tools and how to play, until the
// first touch, click or key anywhere in the program; from then on never again on this machine (a settings key).
class LessonHint : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    // The settings key: true once a teacher has seen the hint on this machine.
    static inline const QString kSeenKey = QStringLiteral("lesson_hint_seen");

    explicit LessonHint(QObject *parent = nullptr);
    ~LessonHint() override;

    bool shown() const { return m_shown; }

    // The lesson is on screen: the hint shows unless this machine has seen it.
    Q_INVOKABLE void lessonShown();
    // The teacher touched, clicked or pressed a key: the hint goes for good.
    Q_INVOKABLE void dismiss();

signals:
    void shownChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setShown(bool shown);

    bool m_shown = false;
    bool m_watching = false;
};

// Registers LessonHint under "import Quorin 1.0".
void registerLessonHintTypes();
