#include "solution_html_widget.h"

#include <QQmlEngine>
#include <QStyleHints>
#include <QGuiApplication>

SolutionHtmlWidget::SolutionHtmlWidget(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
    m_spinner.setInterval(40);
    connect(&m_spinner, &QTimer::timeout, this, [this]() { update(); });
    connect(&m_doc, &SolutionDocument::changed, this, [this](bool relayoutNeeded) {
        if (relayoutNeeded)
            relayout();
        else
            update();
    });
    m_doc.setStyle(m_style);
}

template<typename T>
void SolutionHtmlWidget::setField(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    restyle();
    emit styleChanged();
}

void SolutionHtmlWidget::setContent(const QString &content)
{
    if (m_style.content == content)
        return;
    m_style.content = content;
    restyle();
    emit contentChanged();
}

void SolutionHtmlWidget::setColor(const QColor &c) { setField(m_style.color, c); }
void SolutionHtmlWidget::setFontSize(qreal size) { setField(m_style.fontSize, size); }
void SolutionHtmlWidget::setFontFamily(const QString &family) { setField(m_style.fontFamily, family); }
void SolutionHtmlWidget::setTextAlign(int align) { setField(m_style.textAlign, Qt::Alignment(align)); }
void SolutionHtmlWidget::setLineHeight(qreal lh) { setField(m_style.lineHeight, lh); }
void SolutionHtmlWidget::setMaxLines(int lines) { setField(m_style.maxLines, lines); }
void SolutionHtmlWidget::setDesignWidthFactor(qreal f) { setField(m_style.designWidthFactor, f); }

void SolutionHtmlWidget::setZoom(qreal zoom)
{
    if (zoom <= 0 || qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    relayout();
    emit zoomChanged();
}

void SolutionHtmlWidget::setFitHeight(qreal height)
{
    if (qFuzzyCompare(height + 1, m_fitHeight + 1))
        return;
    m_fitHeight = qMax<qreal>(0, height);
    relayout();
    emit zoomChanged();
}

void SolutionHtmlWidget::setMinZoom(qreal zoom)
{
    if (qFuzzyCompare(zoom + 1, m_minZoom + 1))
        return;
    m_minZoom = qMax<qreal>(0, zoom);
    relayout();
    emit zoomChanged();
}

qreal SolutionHtmlWidget::heightAt(qreal zoom)
{
    m_doc.setWidth(width() / zoom);
    return m_doc.height() * zoom;
}

qreal SolutionHtmlWidget::fittingZoom()
{
    const qreal floor = qMin(m_zoom, m_minZoom > 0 ? m_minZoom : m_zoom);
    if (m_fitHeight <= 0 || floor >= m_zoom || heightAt(m_zoom) <= m_fitHeight)
        return m_zoom;
    if (heightAt(floor) >= m_fitHeight)
        return floor;
    // Laid out wider, text takes fewer lines, so the height falls faster than the zoom: search for the largest
    // zoom that fits, to a thousandth of it.
    qreal fits = floor, tooBig = m_zoom;
    while (tooBig - fits > m_zoom / 1000) {
        const qreal middle = (fits + tooBig) / 2;
        if (heightAt(middle) <= m_fitHeight)
            fits = middle;
        else
            tooBig = middle;
    }
    return fits;
}

void SolutionHtmlWidget::restyle()
{
    m_doc.setStyle(m_style);
    relayout();
}

void SolutionHtmlWidget::relayout()
{
    if (width() > 0) {
        const qreal zoom = fittingZoom();
        setImplicitHeight(heightAt(zoom));
        if (!qFuzzyCompare(zoom, m_effectiveZoom)) {
            m_effectiveZoom = zoom;
            emit effectiveZoomChanged();
        }
    }
    const bool settled = !m_doc.formulasPending() && !m_doc.picturesLoading();
    if (settled != m_settled) {
        m_settled = settled;
        emit settledChanged();
    }
    if (m_doc.picturesLoading())
        m_spinner.start();
    else
        m_spinner.stop();
    update();
}

void SolutionHtmlWidget::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        relayout();
}

void SolutionHtmlWidget::paint(QPainter *painter)
{
    if (width() <= 0)
        return;
    painter->save();
    painter->scale(m_effectiveZoom, m_effectiveZoom);
    m_doc.paint(painter);
    painter->restore();
}

void SolutionHtmlWidget::mousePressEvent(QMouseEvent *event)
{
    m_pressAt = m_lastAt = event->position();
    m_dragging = false;
    m_overTable = m_doc.hasTableAt(toDocument(m_pressAt));
    event->accept();
}

void SolutionHtmlWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    const QPointF moved = at - m_pressAt;
    const int threshold = QGuiApplication::styleHints()->startDragDistance();
    if (!m_dragging && m_overTable && qAbs(moved.x()) > threshold && qAbs(moved.x()) > qAbs(moved.y())) {
        m_dragging = true;
        setKeepMouseGrab(true);
    }
    if (!m_dragging && moved.manhattanLength() > threshold) {
        // Not ours: a vertical drag belongs to whatever scrolls the page.
        setKeepMouseGrab(false);
        ungrabMouse();
        return;
    }
    if (m_dragging)
        m_doc.scrollTableAt(toDocument(m_pressAt), (m_lastAt.x() - at.x()) / m_effectiveZoom);
    m_lastAt = at;
}

void SolutionHtmlWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        m_doc.tap(toDocument(event->position()));
    m_dragging = false;
    setKeepMouseGrab(false);
}

void SolutionHtmlWidget::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 8 : event->pixelDelta();
    if (delta.x() != 0 && m_doc.scrollTableAt(toDocument(event->position()), -delta.x() / m_effectiveZoom))
        event->accept();
    else
        event->ignore();
}

void registerSolutionHtmlTypes()
{
    qmlRegisterType<SolutionHtmlWidget>("Quorin.Solution", 1, 0, "SolutionHtmlWidget");
}
