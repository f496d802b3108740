#pragma once

#include <QImage>
#include <QPointF>
#include <QQuickPaintedItem>

// The pen or eraser picture that follows the pointer over the open drawing board: a 32 × 32
// item whose top-left corner sits at `position` in its (full-screen) parent. It takes no
// pointer events, so drawing under it is never blocked.
class CustomCursorOverlay : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(bool isBrush READ isBrush WRITE setIsBrush NOTIFY isBrushChanged)
    Q_PROPERTY(QPointF position READ position WRITE setPosition NOTIFY positionChanged)
public:
    static constexpr qreal kSize = 32;
    static inline const QString kBrushImage = QStringLiteral(":/assets/images/board_paint.png");
    static inline const QString kEraserImage = QStringLiteral(":/assets/images/board_rubber_handle.png");

    explicit CustomCursorOverlay(QQuickItem *parent = nullptr);

    bool isBrush() const { return m_isBrush; }
    void setIsBrush(bool isBrush);
    QPointF position() const { return m_position; }
    void setPosition(const QPointF &position);

    void paint(QPainter *painter) override;
    static void draw(QPainter &painter, bool isBrush);
    // The console form of a position: "Offset(12.0, 34.5)".
    static QString positionText(const QPointF &position);

signals:
    void isBrushChanged();
    void positionChanged();

private:
    bool m_isBrush = true;
    QPointF m_position;
};
