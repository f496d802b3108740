#pragma once

#include <QObject>
#include <QSizeF>

// Maps the 1920 x 1080 design surface onto the live window: widths by width / 1920,
// heights by height / 1080, font sizes by width / 1920, radii by the smaller factor.
class DesignScale : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal windowWidth READ windowWidth NOTIFY changed)
    Q_PROPERTY(qreal windowHeight READ windowHeight NOTIFY changed)
    Q_PROPERTY(qreal wf READ wf NOTIFY changed)
    Q_PROPERTY(qreal hf READ hf NOTIFY changed)
    Q_PROPERTY(qreal fsf READ fsf NOTIFY changed)
    Q_PROPERTY(qreal rf READ rf NOTIFY changed)

public:
    static constexpr qreal kDesignWidth = 1920.0;
    static constexpr qreal kDesignHeight = 1080.0;

    static DesignScale *instance();

    qreal windowWidth() const { return m_size.width(); }
    qreal windowHeight() const { return m_size.height(); }
    qreal wf() const { return m_size.width() / kDesignWidth; }
    qreal hf() const { return m_size.height() / kDesignHeight; }
    qreal fsf() const { return wf(); }
    qreal rf() const { return qMin(wf(), hf()); }

    Q_INVOKABLE qreal w(qreal v) const { return v * wf(); }
    Q_INVOKABLE qreal h(qreal v) const { return v * hf(); }
    Q_INVOKABLE qreal fs(qreal v) const { return v * fsf(); }
    Q_INVOKABLE qreal r(qreal v) const { return v * rf(); }

    // Called whenever the window's size changes.
    Q_INVOKABLE void setWindowSize(qreal width, qreal height);

signals:
    void changed();

private:
    explicit DesignScale(QObject *parent = nullptr);
    QSizeF m_size{kDesignWidth, kDesignHeight};
};
