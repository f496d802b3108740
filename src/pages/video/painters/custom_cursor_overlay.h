#pragma once

#include <QImage>
#include <QPointF>
#include <QQuickPaintedItem>

// The pen or eraser picture that follows the pointer over the open drawing board, marking what the pointer at
// `position` (in its full-screen parent) draws or erases: the pen's tip, the picture's top-left corner, at the point
// (a 32 × 32 item there); the eraser picture centred on the point inside a ring as wide as the eraser's stroke, the
// circle it clears (an item that size centred there). It takes no pointer events, so drawing under it is never
// blocked.
class CustomCursorOverlay : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(bool isBrush READ isBrush WRITE setIsBrush NOTIFY isBrushChanged)
    Q_PROPERTY(QPointF position READ position WRITE setPosition NOTIFY positionChanged)
    // The eraser's stroke width: the diameter of the circle it clears.
    Q_PROPERTY(qreal eraserSize READ eraserSize WRITE setEraserSize NOTIFY eraserSizeChanged)
public:
    static constexpr qreal kSize = 32;
    static inline const QString kBrushImage = QStringLiteral(":/assets/images/board_paint.png");
    static inline const QString kEraserImage = QStringLiteral(":/assets/images/board_rubber_handle.png");

    explicit CustomCursorOverlay(QQuickItem *parent = nullptr);

    bool isBrush() const { return m_isBrush; }
    void setIsBrush(bool isBrush);
    QPointF position() const { return m_position; }
    void setPosition(const QPointF &position);
    qreal eraserSize() const { return m_eraserSize; }
    void setEraserSize(qreal size);

    void paint(QPainter *painter) override;
    // Into a square of `size` (the item's): the pen at the top-left, or the eraser centred in its ring.
    static void draw(QPainter &painter, bool isBrush, qreal size = kSize);
    // The console form of a position: "Offset(12.0, 34.5)".
    static QString positionText(const QPointF &position);

signals:
    void isBrushChanged();
    void positionChanged();
    void eraserSizeChanged();

private:
    void place();

    bool m_isBrush = true;
    QPointF m_position;
    qreal m_eraserSize = 50;
};
