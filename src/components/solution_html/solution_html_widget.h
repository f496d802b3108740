#pragma once

#include "solution_document.h"

#include <QQuickPaintedItem>
#include <QTimer>

// Rich question text on the question screen: QML type SolutionHtmlWidget in module
// "Quorin.Solution" 1.0. Its implicit height follows the laid-out fragment, so the screen can
// stack it in a column. Tables scroll sideways by drag or horizontal wheel; taps on pictures
// and links only write their console lines.
//
// The fragment is laid out at the item's width divided by `zoom` and drawn magnified by it: with the sizes given on
// the design surface and `zoom` the window's scale of it, text, pictures, tables and borders all scale together
// (a picture's own pixel size or a table's padding would otherwise stay the same in every window while the text
// shrank). Given a `fitHeight`, the fragment gives up size to fit it, down to `minZoom`; `effectiveZoom` is the
// zoom it is drawn at.
class SolutionHtmlWidget : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(qreal fontSize READ fontSize WRITE setFontSize NOTIFY styleChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY styleChanged)
    Q_PROPERTY(int textAlign READ textAlign WRITE setTextAlign NOTIFY styleChanged)
    Q_PROPERTY(qreal lineHeight READ lineHeight WRITE setLineHeight NOTIFY styleChanged)
    Q_PROPERTY(int maxLines READ maxLines WRITE setMaxLines NOTIFY styleChanged)
    // Logical pixels per design width unit (borders, the 300-unit table minimum, the icon).
    Q_PROPERTY(qreal designWidthFactor READ designWidthFactor WRITE setDesignWidthFactor NOTIFY styleChanged)
    // False while formulas or pictures are still on their way.
    Q_PROPERTY(bool settled READ settled NOTIFY settledChanged)
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    // Height in item pixels the fragment should fit in, 0 for none; it shrinks no further than `minZoom`.
    Q_PROPERTY(qreal fitHeight READ fitHeight WRITE setFitHeight NOTIFY zoomChanged)
    Q_PROPERTY(qreal minZoom READ minZoom WRITE setMinZoom NOTIFY zoomChanged)
    Q_PROPERTY(qreal effectiveZoom READ effectiveZoom NOTIFY effectiveZoomChanged)

public:
    explicit SolutionHtmlWidget(QQuickItem *parent = nullptr);

    QString content() const { return m_style.content; }
    void setContent(const QString &content);
    QColor color() const { return m_style.color; }
    void setColor(const QColor &c);
    qreal fontSize() const { return m_style.fontSize; }
    void setFontSize(qreal size);
    QString fontFamily() const { return m_style.fontFamily; }
    void setFontFamily(const QString &family);
    int textAlign() const { return int(m_style.textAlign); }
    void setTextAlign(int align);
    qreal lineHeight() const { return m_style.lineHeight; }
    void setLineHeight(qreal lh);
    int maxLines() const { return m_style.maxLines; }
    void setMaxLines(int lines);
    qreal designWidthFactor() const { return m_style.designWidthFactor; }
    void setDesignWidthFactor(qreal f);
    bool settled() const { return m_settled; }
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    qreal fitHeight() const { return m_fitHeight; }
    void setFitHeight(qreal height);
    qreal minZoom() const { return m_minZoom; }
    void setMinZoom(qreal zoom);
    qreal effectiveZoom() const { return m_effectiveZoom; }

    SolutionDocument *document() { return &m_doc; }
    void paint(QPainter *painter) override;

signals:
    void contentChanged();
    void styleChanged();
    void settledChanged();
    void zoomChanged();
    void effectiveZoomChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    template<typename T>
    void setField(T &field, const T &value);
    void restyle();
    void relayout();
    // The fragment's height in item pixels when drawn at `zoom`.
    qreal heightAt(qreal zoom);
    // The zoom to draw at: `zoom`, or less when the fragment must fit `fitHeight`.
    qreal fittingZoom();
    // A point of the item in the fragment's own coordinates.
    QPointF toDocument(const QPointF &pos) const { return pos / m_effectiveZoom; }

    SolutionDocument m_doc;
    SolutionDocument::Style m_style;
    QTimer m_spinner;
    QPointF m_pressAt;
    QPointF m_lastAt;
    bool m_dragging = false;
    bool m_overTable = false;
    bool m_settled = true;
    qreal m_zoom = 1;
    qreal m_fitHeight = 0;
    qreal m_minZoom = 0;
    qreal m_effectiveZoom = 1;
};

// Registers SolutionHtmlWidget with QML as "Quorin.Solution" 1.0. Call before loading QML.
void registerSolutionHtmlTypes();
