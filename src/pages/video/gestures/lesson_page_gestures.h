#pragma once

#include "pages/video/gestures/tap_window.h"
#include "utils/scheduler.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSizeF>

#include <functional>

class LessonGestureTarget;

// The gestures that belong to the lesson screen as a whole: page taps (single, double, triple) on content without
// tap handling of its own, and the long press that opens the tool ring and, held one second longer, replaces it by
// the catalog panel. The screen forwards its raw pointer events here; the video surface, which recognises its own
// gestures, hands over a long press through longPressAt() / longPressEnd().
class LessonPageGestures : public QObject
{
    Q_OBJECT
    // The lesson (a QObject implementing LessonGestureTarget, normally the lesson controller); nothing is done while
    // it is unset or gone.
    Q_PROPERTY(QObject *controller READ controller WRITE setController NOTIFY controllerChanged)
    // False while a view that counts its own taps is shown; turning it off forgets the taps of an open window.
    Q_PROPERTY(bool countTaps READ countTaps WRITE setCountTaps NOTIFY countTapsChanged)
    // Screen size and catalog panel width in logical pixels, for placing the catalog panel.
    Q_PROPERTY(qreal screenWidth READ screenWidth WRITE setScreenWidth NOTIFY screenWidthChanged)
    Q_PROPERTY(qreal screenHeight READ screenHeight WRITE setScreenHeight NOTIFY screenHeightChanged)
    Q_PROPERTY(qreal panelWidth READ panelWidth WRITE setPanelWidth NOTIFY panelWidthChanged)
    // The catalog panel's height, for keeping it above the bottom of the screen; kCatalogHeight until set.
    Q_PROPERTY(qreal panelHeight READ panelHeight WRITE setPanelHeight NOTIFY panelHeightChanged)
    // A long press has been recognised and its finger is still down.
    Q_PROPERTY(bool longPressing READ longPressing NOTIFY longPressingChanged)
    Q_PROPERTY(TapWindow *taps READ taps CONSTANT)

public:
    // A press held this long without moving is a long press; released earlier it is a tap.
    static constexpr qint64 kLongPressMs = 500;
    // How long a recognised long press must be held before the catalog panel replaces the ring.
    static constexpr qint64 kCatalogDelayMs = 1000;
    // The catalog panel opens this far above the press point and is assumed this tall (logical pixels).
    static constexpr qreal kCatalogRaise = 200;
    static constexpr qreal kCatalogHeight = 600;
    static constexpr qreal kDesignPanelWidth = 400;

    explicit LessonPageGestures(QObject *parent = nullptr);
    ~LessonPageGestures() override;

    QObject *controller() const;
    void setController(QObject *controller);
    bool countTaps() const { return m_countTaps; }
    void setCountTaps(bool count);
    qreal screenWidth() const { return m_screenWidth; }
    void setScreenWidth(qreal width);
    qreal screenHeight() const { return m_screenHeight; }
    void setScreenHeight(qreal height);
    qreal panelWidth() const { return m_panelWidth; }
    void setPanelWidth(qreal width);
    qreal panelHeight() const { return m_panelHeight; }
    void setPanelHeight(qreal height);
    bool longPressing() const { return m_longPressing; }
    TapWindow *taps() { return &m_taps; }
    // How far a finger may move, and how long it may stay down, and still tap (a press that moves further is
    // neither a tap nor a long press). The screen's defaults are kTouchSlop and kLongPressMs; the drawing board
    // uses its own, the distance and time after which a press becomes ink.
    qreal tapSlop() const { return m_tapSlop; }
    void setTapSlop(qreal slop) { m_tapSlop = slop; }
    qint64 tapMaxMs() const { return m_tapMaxMs; }
    void setTapMaxMs(qint64 ms) { m_tapMaxMs = ms; }
    bool disposed() const { return m_disposed; }

    // Raw pointer events in the content's coordinates. A press on an item that handles its own taps (`ownTap`: a
    // letter to answer with, a button) may still become a long press, but is never counted as a page tap.
    Q_INVOKABLE void pointerDown(int id, qreal x, qreal y, bool ownTap = false);
    Q_INVOKABLE void pointerMove(int id, qreal x, qreal y);
    Q_INVOKABLE void pointerUp(int id, qreal x, qreal y);
    Q_INVOKABLE void pointerCancel(int id);

    // A long press recognised elsewhere at (x, y), and the lifting of its finger.
    Q_INVOKABLE void longPressAt(qreal x, qreal y);
    Q_INVOKABLE void longPressEnd();
    // A tap recognised elsewhere; counted only while countTaps is set.
    Q_INVOKABLE void tap();

    // The contact under way drew ink: when it is lifted it is no tap (it may still become a long press).
    Q_INVOKABLE void notATap();
    // A drag of the view under the finger (volume, brightness, seek) took the contact under way: it is neither a tap
    // nor a long press.
    Q_INVOKABLE void dragBegan();

    // The view whose pointers these were has gone (their releases will never come): the contact ends here, with
    // no tap; the taps counted so far stay.
    Q_INVOKABLE void releaseAll();

    // The screen is closing: forgets open taps, the pending recognition and the long-press timer; afterwards every
    // call is ignored.
    Q_INVOKABLE void dispose();

    // Top-left corner of the catalog panel for a long press at `press` on a screen of `screen` logical pixels with a
    // panel `panelWidth` wide: beside the press point without covering it, kept on screen.
    static QPointF catalogPositionFor(QPointF press, QSizeF screen, qreal panelWidth,
                                      qreal panelHeight = kCatalogHeight);
    // Where the catalog panel opens for a held long press at `press`, when a view places it by a rule of its own
    // (the drawing board places it as the tool ring does); catalogPositionFor when unset.
    void setCatalogPlacement(std::function<QPointF(QPointF press)> placement) { m_placement = std::move(placement); }

signals:
    void controllerChanged();
    void countTapsChanged();
    void screenWidthChanged();
    void screenHeightChanged();
    void panelWidthChanged();
    void panelHeightChanged();
    void longPressingChanged();

private:
    LessonGestureTarget *lesson() const;
    void dropCandidate();
    void recognise();
    void startLongPress(QPointF at);
    void finishLongPress();
    void showCatalog();
    void onSingleTap();
    void onDoubleTap();
    void onTripleTap();
    void setLongPressing(bool on);

    QPointer<QObject> m_controller;
    bool m_countTaps = true;
    qreal m_screenWidth = 0;
    qreal m_screenHeight = 0;
    qreal m_panelWidth = 0;
    qreal m_panelHeight = kCatalogHeight;
    bool m_disposed = false;

    TapWindow m_taps;

    // Pointers down in the current contact; its first one is the tap / long-press candidate until a second pointer
    // joins or it leaves the slop.
    QSet<int> m_down;
    int m_primary = -1;
    QPointF m_downPos;
    qint64 m_downMs = 0;
    bool m_candidate = false;
    bool m_candidateOwnTap = false;
    bool m_tapRefused = false;
    qreal m_tapSlop;
    qint64 m_tapMaxMs = kLongPressMs;
    Scheduler::TimerId m_recognitionTimer = 0;

    bool m_longPressing = false;
    QPointF m_pressPoint;
    Scheduler::TimerId m_catalogTimer = 0;
    std::function<QPointF(QPointF)> m_placement;
};
