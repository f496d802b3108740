#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>

// The ring menu's background: eight sectors, the highlight of the selected function and,
// for the brush (1) or more functions (4), the sub-ring of brush colours or of
// more functions. Works around the centre (220, 220) of the 440 × 440 ring area whatever the
// canvas; the more sub-ring reaches radius 230, beyond that area.
class OuterFunctionRingBackgroundPainter : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(int selectedFunctionIndex READ selectedFunctionIndex WRITE setSelectedFunctionIndex NOTIFY
                   selectedFunctionIndexChanged)
    Q_PROPERTY(
        int selectedColorIndex READ selectedColorIndex WRITE setSelectedColorIndex NOTIFY selectedColorIndexChanged)
    // The item is larger than the ring area by this much on every side so that the more
    // sub-ring is not cut off: place it at (-overflow, -overflow) inside the 440 × 440 area.
    Q_PROPERTY(qreal overflow READ overflow CONSTANT)
public:
    static constexpr qreal kCentre = 220;
    static constexpr qreal kArea = 440;
    static constexpr qreal kOverflow = 10;
    static constexpr qreal kInner = 54;
    static constexpr qreal kOuter = 150;
    static constexpr qreal kSubInner = 160;
    static constexpr qreal kSubOuter = 220;
    static constexpr qreal kMoreOuter = 230;
    static constexpr qreal kDotRadius = 190;
    static constexpr int kBrushIndex = 1;
    static constexpr int kMoreIndex = 4;

    explicit OuterFunctionRingBackgroundPainter(QQuickItem *parent = nullptr);

    int selectedFunctionIndex() const { return m_function; }
    void setSelectedFunctionIndex(int index);
    int selectedColorIndex() const { return m_color; }
    void setSelectedColorIndex(int index);
    qreal overflow() const { return kOverflow; }

    void paint(QPainter *painter) override;

    // Draws with the ring area's origin at the painter's origin.
    static void draw(QPainter &painter, int selectedFunctionIndex, int selectedColorIndex);

    // Screen angles of the functions by index (0 right, clockwise) and the brush colours.
    static qreal functionAngle(int index);
    static QColor brushColor(int index);
    // A band between two radii from `startDeg` clockwise over `sweepDeg`.
    static QPainterPath band(qreal inner, qreal outer, qreal startDeg, qreal sweepDeg);
    static QPointF pointAt(qreal radius, qreal deg);

signals:
    void selectedFunctionIndexChanged();
    void selectedColorIndexChanged();

private:
    int m_function = -1;
    int m_color = -1;
};
