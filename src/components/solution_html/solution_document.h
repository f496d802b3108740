#pragma once

#include "html_fragment.h"
#include "qt_container.h"
#include "tex_service.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QTimer>
#include <memory>
#include <optional>

class QSvgRenderer;

// One question fragment, laid out and drawn. Owns the litehtml documents (the fragment and
// one per table, nested tables included, since each table scrolls on its own), the formulas
// it waits for and the pictures it shows. Used by the Quick item and by the command-line renderer, so
// that both draw exactly the same thing.
class SolutionDocument : public QObject
{
    Q_OBJECT

public:
    struct Style
    {
        QString content;
        QColor color = Qt::white;
        qreal fontSize = 16;
        QString fontFamily = QStringLiteral("HarmonyOS Sans");
        Qt::Alignment textAlign = Qt::AlignLeft;
        qreal lineHeight = 1.6;
        int maxLines = 140;
        qreal designWidthFactor = 1.0; // logical pixels per design width unit
    };

    struct TableView
    {
        QRectF viewport;       // where the table shows, in document coordinates
        qreal contentWidth = 0;
        qreal scroll = 0;
        int parent = -1;       // the table whose cell holds this one, or -1
    };

    struct TexError
    {
        QString tex;
        QString message;
    };

    explicit SolutionDocument(QObject *parent = nullptr);
    ~SolutionDocument() override;

    void setStyle(const Style &style);
    const Style &style() const { return m_style; }
    void setWidth(qreal width);
    qreal width() const { return m_width; }

    // Height after layout, cut after the last allowed line.
    qreal height();
    void paint(QPainter *painter);

    bool formulasPending() const;
    bool picturesLoading() const;
    QVector<TexError> texErrors() const;
    QStringList consoleLines() const { return m_plan.consoleLines; }

    // Hit tests in document coordinates. A tap on a picture or a link writes its console line.
    void tap(const QPointF &pos);
    // Scrolls the innermost table under `pos` that can still move that way (a nested table,
    // then the tables around it); false when there is no table there.
    bool scrollTableAt(const QPointF &pos, qreal dx);
    bool hasTableAt(const QPointF &pos);
    // Every table in document order; a table that is not shown has an empty viewport.
    QVector<TableView> tables();
    // Boxes of the pictures, formulas and inline SVG drawn at top level (src, rect).
    QVector<DrawnBox> imageBoxes();

signals:
    // Something visible changed; `relayout` when the height may have changed too.
    void changed(bool relayout);

private:
    struct TableDoc
    {
        std::shared_ptr<litehtml::document> doc;
        qreal contentWidth = 0;
        qreal height = 0;
        qreal scroll = 0;
        int parent = -1;
        QVector<DrawnBox> boxes; // what its document draws, in its own coordinates
        QRectF place;            // its placeholder in its parent's document (or the fragment's)
    };

    void rebuildPlan();
    void ensureLaidOut();
    void buildDocuments();
    void measure();
    std::string headHtml(const char *extra = "") const;
    std::string fillSlot(html_fragment::Slot slot, int index, bool inTable);
    QSizeF imageSize(const QString &src);
    void drawImage(QPainter *p, const QString &src, const QRectF &box);
    void drawPicture(QPainter *p, const QString &src, const QRectF &box);
    void drawTable(QPainter *p, int index, const QRectF &box);
    int resourceIndex(const QString &src, const char *prefix) const;
    std::optional<int> tableAt(const QPointF &pos);
    // The box a table's placeholder takes in document coordinates, before clipping by the
    // tables around it, and the part of it that shows.
    QRectF tableBox(int index) const;
    QRectF tableViewport(int index) const;
    qreal maxScroll(int index) const;
    void scheduleRebuild();
    void onPictureChanged(const QString &src);
    void onFormulaReady(const QString &tex, bool display);

    Style m_style;
    qreal m_width = 0;
    html_fragment::Plan m_plan;
    std::unique_ptr<QtContainer> m_container;
    std::shared_ptr<litehtml::document> m_doc;
    QVector<TableDoc> m_tables;
    QVector<std::optional<TexFormula>> m_tex;
    QVector<int> m_texTopPad;
    QVector<std::shared_ptr<QSvgRenderer>> m_svgs;
    QSet<QString> m_pictures;
    QVector<DrawnBox> m_boxes;  // top-level boxes of the last measuring pass
    qreal m_baseXHeight = 0;

    bool m_docsDirty = true;
    bool m_layoutDirty = true;
    qreal m_height = 0;
    bool m_cut = false;
    QPointF m_ellipsisAt;
    QFont m_ellipsisFont;
    QTimer m_rebuildTimer;
};
