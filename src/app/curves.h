#pragma once

#include <QObject>

// Animation curves shared by the dialog and the toast, exposed to QML so that the views
// and the tests use the same arithmetic.
class Curves : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // 2^(-10t) * sin((t - p/4) * 2pi / p) + 1
    Q_INVOKABLE static qreal elasticOut(qreal t, qreal period);
    // Cubic Bezier through (0,0), (0,0), (0.58,1), (1,1).
    Q_INVOKABLE static qreal easeOut(qreal t);
    // Maps t onto [begin, end] of the run, clamped: the sub-interval of an animation driver.
    Q_INVOKABLE static qreal interval(qreal t, qreal begin, qreal end);
};
