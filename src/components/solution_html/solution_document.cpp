#include "solution_document.h"

#include "picture_store.h"
#include "solution_painting.h"
#include "ua_stylesheet.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QSvgRenderer>
#include <algorithm>

namespace {

constexpr int kUnboundedWidth = 100000;
constexpr qreal kTableMinDesignWidth = 300;
constexpr qreal kIconDesignSize = 24;
constexpr qreal kLoadingBox = 40;

litehtml::context &sharedContext()
{
    static litehtml::context *ctx = [] {
        auto *c = new litehtml::context;
        c->load_master_stylesheet(kSolutionUserAgentCss);
        return c;
    }();
    return *ctx;
}

std::string cssColor(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF()).toStdString();
}

std::string cssNumber(qreal v)
{
    return QString::number(v, 'f', 3).toStdString();
}

const char *cssAlign(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return "center";
    if (a & Qt::AlignRight)
        return "right";
    if (a & Qt::AlignJustify)
        return "justify";
    return "left";
}

} // namespace

SolutionDocument::SolutionDocument(QObject *parent) : QObject(parent)
{
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(0);
    connect(&m_rebuildTimer, &QTimer::timeout, this, [this]() {
        m_docsDirty = true;
        emit changed(true);
    });
    connect(PictureStore::instance(), &PictureStore::changed, this, &SolutionDocument::onPictureChanged);
    connect(TexService::instance(), &TexService::formulaReady, this, &SolutionDocument::onFormulaReady);
}

SolutionDocument::~SolutionDocument() = default;

void SolutionDocument::setStyle(const Style &style)
{
    const bool contentChanged = style.content != m_style.content || !m_container;
    m_style = style;
    if (contentChanged)
        rebuildPlan();
    m_docsDirty = true;
}

void SolutionDocument::setWidth(qreal width)
{
    if (qFuzzyCompare(width + 1, m_width + 1))
        return;
    m_width = width;
    m_layoutDirty = true;
}

void SolutionDocument::rebuildPlan()
{
    m_plan = html_fragment::plan(m_style.content);
    for (const QString &line : m_plan.consoleLines)
        qDebug().noquote() << line;
    m_svgs.clear();
    for (const QByteArray &svg : m_plan.svgs) {
        auto r = std::make_shared<QSvgRenderer>(svg);
        m_svgs.push_back(r->isValid() ? r : nullptr);
    }
    m_pictures.clear();
    QtContainer::Hooks hooks;
    hooks.imageSize = [this](const QString &src) { return imageSize(src); };
    hooks.loadImage = [this](const QString &src) {
        if (resourceIndex(src, "quorin-") < 0 && resourceIndex(src, html_fragment::kRefusedPicturePrefix) < 0) {
            m_pictures.insert(src);
            PictureStore::instance()->picture(src);
        }
    };
    hooks.drawImage = [this](QPainter *p, const QString &src, const QRectF &box) { drawImage(p, src, box); };
    hooks.anchorClicked = [](const QString &url) { qDebug().noquote() << "Opening " + url + "..."; };
    // The documents call back into their container while they are destroyed.
    m_doc.reset();
    m_tables.clear();
    m_container = std::make_unique<QtContainer>(std::move(hooks), m_style.fontFamily, qRound(m_style.fontSize));
}

int SolutionDocument::resourceIndex(const QString &src, const char *prefix) const
{
    const QLatin1String p(prefix);
    if (!src.startsWith(p))
        return -1;
    if (p == QLatin1String("quorin-"))
        return src.startsWith(QLatin1String("quorin-tex:")) || src.startsWith(QLatin1String("quorin-svg:")) ||
                       src.startsWith(QLatin1String("quorin-table:"))
                   ? 0
                   : -1;
    bool ok = false;
    const int i = src.mid(p.size()).toInt(&ok);
    return ok ? i : -1;
}

std::string SolutionDocument::headHtml(const char *extra) const
{
    const int border = qMax(1, qRound(m_style.designWidthFactor));
    std::string css;
    css += "body{margin:0;padding:0;text-align:" + std::string(cssAlign(m_style.textAlign)) +
           ";line-height:" + cssNumber(m_style.lineHeight) + ";}";
    css += "div{margin:0;padding:0;color:" + cssColor(m_style.color) + ";font-size:" + cssNumber(m_style.fontSize) +
           "px;font-family:\"" + html_fragment::escapeText(m_style.fontFamily.toStdString()) + "\";}";
    css += "th{padding:4px;border:" + std::to_string(border) +
           "px solid #ffffff;background-color:rgba(255,255,255,0.2);text-align:center;font-weight:700;}";
    css += "td{padding:4px;border:" + std::to_string(border) + "px solid #ffffff;text-align:center;}";
    css += "img{max-width:100%;}img.quorin-tex{vertical-align:middle;max-width:none;}";
    css += "img.quorin-table{display:block;width:100%;max-width:none;}";
    // A nested table's box wants its table's width, but a cell that is offered less keeps
    // it narrower (never below the table minimum) and the table scrolls inside it.
    css += "img.quorin-table-nested{display:block;max-width:100%;}";
    css += extra;
    return "<html><head><style>" + css + "</style></head><body>";
}

std::string SolutionDocument::fillSlot(html_fragment::Slot slot, int index, bool inTable)
{
    using html_fragment::Slot;
    if (slot == Slot::Tex) {
        const std::optional<TexFormula> &f = m_tex.value(index);
        if (f && !f->ok)
            return "<span class=\"quorin-tex-error\">" + html_fragment::escapeText(f->error.toStdString()) + "</span>";
        return "<img class=\"quorin-tex\" src=\"quorin-tex:" + std::to_string(index) + "\">";
    }
    if (slot == Slot::Svg)
        return "<img src=\"quorin-svg:" + std::to_string(index) + "\">";
    if (slot == Slot::Table && index < m_tables.size() && inTable) {
        const qreal minWidth = kTableMinDesignWidth * m_style.designWidthFactor;
        return "<img class=\"quorin-table-nested\" src=\"quorin-table:" + std::to_string(index) +
               "\" style=\"width:" + std::to_string(qCeil(m_tables[index].contentWidth)) +
               "px;min-width:" + std::to_string(qCeil(minWidth)) + "px;height:" +
               std::to_string(qCeil(m_tables[index].height)) + "px\">";
    }
    if (slot == Slot::Table && index < m_tables.size())
        return "<img class=\"quorin-table\" src=\"quorin-table:" + std::to_string(index) + "\" style=\"height:" +
               std::to_string(qCeil(m_tables[index].height)) + "px\">";
    return {};
}

void SolutionDocument::buildDocuments()
{
    m_docsDirty = false;
    m_layoutDirty = true;
    const QFont base(QStringList{m_style.fontFamily, QStringLiteral("Noto Sans CJK SC")});
    QFont sized = base;
    sized.setPixelSize(qMax(1, qRound(m_style.fontSize)));
    m_baseXHeight = QFontMetricsF(sized).xHeight();

    TexService *tex = TexService::instance();
    m_tex.resize(m_plan.tex.size());
    m_texTopPad.fill(0, m_plan.tex.size());
    for (int i = 0; i < m_plan.tex.size(); ++i)
        m_tex[i] = tex->formula(m_plan.tex[i].tex, m_plan.tex[i].display, m_style.fontSize, m_style.color);

    // Tables first: each is laid out at its own natural width, at least the minimum, and
    // its size becomes the size of its placeholder in the fragment or in its parent table.
    // A parent comes before the tables it holds, so going backwards lays out the inner
    // tables before the ones that hold them.
    const qreal minWidth = kTableMinDesignWidth * m_style.designWidthFactor;
    const auto fill = [this](html_fragment::Slot s, int i) { return fillSlot(s, i, false); };
    const auto fillInTable = [this](html_fragment::Slot s, int i) { return fillSlot(s, i, true); };
    const QVector<TableDoc> old = m_tables;
    m_tables = QVector<TableDoc>(m_plan.tables.size());
    for (int i = 0; i < m_plan.tables.size(); ++i)
        for (const html_fragment::Chunk &c : m_plan.tables[i])
            if (c.slot == html_fragment::Slot::Table && c.index > i && c.index < m_tables.size())
                m_tables[c.index].parent = i;
    for (int i = int(m_plan.tables.size()) - 1; i >= 0; --i) {
        const std::string inner = html_fragment::assemble(m_plan.tables[i], fillInTable) + "</div></body></html>";
        auto build = [&](const char *extra, int width) {
            auto doc = litehtml::document::createFromUTF8((headHtml(extra) + "<div>" + inner).c_str(),
                                                          m_container.get(), &sharedContext());
            doc->render(width);
            return doc;
        };
        auto doc = build("", kUnboundedWidth);
        litehtml::element::ptr table = doc->root() ? doc->root()->select_one("table") : nullptr;
        qreal natural = table ? table->get_placement().width : 0;
        if (table && table->get_css_width().units() == litehtml::css_units_percentage) {
            natural = qMax(minWidth, m_width);
            doc->render(int(natural));
            // Cells that cannot shrink (a nested table's minimum) make it wider than asked.
            natural = qMax(natural, qreal(table->get_placement().width));
        } else if (natural < minWidth) {
            doc = build("body>div>table{width:100%;}", int(qCeil(minWidth)));
            natural = minWidth;
        }
        m_tables[i].doc = doc;
        m_tables[i].contentWidth = qMax(natural, minWidth);
        m_tables[i].height = doc->height();
        m_tables[i].scroll = i < old.size() ? old[i].scroll : 0;
    }

    const std::string html = headHtml() + "<div>" + html_fragment::assemble(m_plan.body, fill) + "</div></body></html>";
    m_doc = litehtml::document::createFromUTF8(html.c_str(), m_container.get(), &sharedContext());
}

void SolutionDocument::ensureLaidOut()
{
    if (!m_container)
        rebuildPlan();
    if (m_docsDirty)
        buildDocuments();
    if (!m_layoutDirty)
        return;
    m_layoutDirty = false;
    const int width = qMax(1, qFloor(m_width));
    m_container->setViewportWidth(width);
    m_doc->render(width);
    measure();
    for (int i = 0; i < m_tables.size(); ++i)
        m_tables[i].scroll = qBound<qreal>(0, m_tables[i].scroll, maxScroll(i));
}

// Finds the lines of the laid-out fragment from what a drawing pass would draw, and cuts the
// fragment after the last allowed line.
void SolutionDocument::measure()
{
    m_container->setClipPainter(nullptr);
    for (TableDoc &t : m_tables) {
        m_container->beginRecording();
        t.doc->draw(0, 0, 0, nullptr);
        t.boxes = m_container->boxes();
    }
    m_container->beginRecording();
    m_doc->draw(0, 0, 0, nullptr);
    m_boxes = m_container->boxes();
    m_height = m_doc->height();
    for (TableDoc &t : m_tables)
        t.place = QRectF();
    const auto findPlaces = [this](const QVector<DrawnBox> &boxes) {
        for (const DrawnBox &b : boxes)
            if (const int i = resourceIndex(b.src, "quorin-table:"); i >= 0 && i < m_tables.size())
                m_tables[i].place = b.rect;
    };
    findPlaces(m_boxes);
    for (const TableDoc &t : std::as_const(m_tables))
        findPlaces(t.boxes);
    m_cut = false;

    QVector<DrawnBox> boxes;
    for (const DrawnBox &b : std::as_const(m_boxes))
        if (b.rect.height() > 0)
            boxes.push_back(b);
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const DrawnBox &a, const DrawnBox &b) { return a.rect.top() < b.rect.top(); });
    int lines = 0;
    qreal lineBottom = -1e9;
    const DrawnBox *lastOnLine = nullptr;
    for (const DrawnBox &b : std::as_const(boxes)) {
        if (b.rect.top() >= lineBottom - 0.5) {
            if (lines == m_style.maxLines && m_style.maxLines > 0) {
                m_cut = true;
                m_height = qMin(m_height, b.rect.top());
                break;
            }
            ++lines;
            lineBottom = b.rect.bottom();
            lastOnLine = &b;
        } else {
            lineBottom = qMax(lineBottom, b.rect.bottom());
            if (!lastOnLine || b.rect.right() > lastOnLine->rect.right())
                lastOnLine = &b;
        }
    }
    if (m_cut && lastOnLine) {
        m_ellipsisFont = lastOnLine->kind == DrawnBox::Text ? m_container->font(lastOnLine->font) : QFont();
        const qreal w = QFontMetricsF(m_ellipsisFont).horizontalAdvance(QStringLiteral("…"));
        const qreal x = qMin(lastOnLine->rect.right(), m_width - w);
        const qreal y = lastOnLine->kind == DrawnBox::Text ? lastOnLine->baseline : lastOnLine->rect.bottom();
        m_ellipsisAt = QPointF(qMax<qreal>(0, x), y);
    }
}

qreal SolutionDocument::height()
{
    ensureLaidOut();
    return m_height;
}

void SolutionDocument::paint(QPainter *painter)
{
    ensureLaidOut();
    painter->save();
    painter->setClipRect(QRectF(0, 0, qMax(m_width, qreal(m_doc->width())), m_height), Qt::IntersectClip);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    m_container->setClipPainter(painter);
    m_doc->draw(reinterpret_cast<litehtml::uint_ptr>(painter), 0, 0, nullptr);
    m_container->setClipPainter(nullptr);
    if (m_cut) {
        painter->setFont(m_ellipsisFont);
        painter->setPen(m_style.color);
        painter->drawText(m_ellipsisAt, QStringLiteral("…"));
    }
    painter->restore();
}

QSizeF SolutionDocument::imageSize(const QString &src)
{
    if (int i = resourceIndex(src, "quorin-tex:"); i >= 0) {
        const std::optional<TexFormula> &f = m_tex.value(i);
        if (!f || !f->ok)
            return {};
        // litehtml centres a middle-aligned box half an x-height above the baseline. The
        // formula box is padded so that the formula's own baseline lands on the text's.
        const qreal h = f->size.height();
        const qreal shift = m_baseXHeight + 2 * f->depth - h;
        const int top = shift > 0 ? qRound(shift) : 0;
        const int bottom = shift < 0 ? qRound(-shift) : 0;
        if (i < m_texTopPad.size())
            m_texTopPad[i] = top;
        return QSizeF(f->size.width(), h + top + bottom);
    }
    if (int i = resourceIndex(src, "quorin-svg:"); i >= 0) {
        const auto r = m_svgs.value(i);
        if (!r)
            return {};
        QSizeF s = r->defaultSize();
        return s.isEmpty() ? QSizeF(300, 150) : s;
    }
    if (int i = resourceIndex(src, "quorin-table:"); i >= 0)
        return i < m_tables.size() ? QSizeF(m_tables[i].contentWidth, m_tables[i].height) : QSizeF();
    const qreal icon = kIconDesignSize * m_style.designWidthFactor;
    if (resourceIndex(src, html_fragment::kRefusedPicturePrefix) >= 0)
        return QSizeF(icon, icon);
    const PictureStore::Picture &pic = PictureStore::instance()->picture(src);
    switch (pic.state) {
    case PictureStore::State::Loading: return QSizeF(kLoadingBox, kLoadingBox);
    case PictureStore::State::Failed: return QSizeF(icon, icon);
    case PictureStore::State::Ready: return pic.size;
    }
    return {};
}

void SolutionDocument::drawImage(QPainter *p, const QString &src, const QRectF &box)
{
    if (int i = resourceIndex(src, "quorin-tex:"); i >= 0) {
        const std::optional<TexFormula> &f = m_tex.value(i);
        if (f && f->ok && f->renderer)
            f->renderer->render(p, QRectF(box.x(), box.y() + m_texTopPad.value(i), f->size.width(), f->size.height()));
        return;
    }
    if (int i = resourceIndex(src, "quorin-svg:"); i >= 0) {
        if (const auto r = m_svgs.value(i))
            r->render(p, box);
        return;
    }
    if (int i = resourceIndex(src, "quorin-table:"); i >= 0) {
        drawTable(p, i, box);
        return;
    }
    drawPicture(p, src, box);
}

void SolutionDocument::drawPicture(QPainter *p, const QString &src, const QRectF &box)
{
    const qreal icon = kIconDesignSize * m_style.designWidthFactor;
    if (resourceIndex(src, html_fragment::kRefusedPicturePrefix) >= 0) {
        solution_painting::drawBrokenPicture(p, QRectF(box.topLeft(), QSizeF(icon, icon)), Qt::white);
        return;
    }
    const PictureStore::Picture &pic = PictureStore::instance()->picture(src);
    switch (pic.state) {
    case PictureStore::State::Loading: {
        const qreal fraction = pic.total > 0 ? qreal(pic.received) / qreal(pic.total) : -1;
        solution_painting::drawProgress(p, box, fraction, Qt::white);
        break;
    }
    case PictureStore::State::Failed:
        solution_painting::drawBrokenPicture(p, QRectF(box.topLeft(), QSizeF(icon, icon)), Qt::white);
        break;
    case PictureStore::State::Ready:
        if (pic.svg)
            pic.svg->render(p, box);
        else
            p->drawImage(box, pic.image);
        break;
    }
}

void SolutionDocument::drawTable(QPainter *p, int index, const QRectF &box)
{
    if (index >= m_tables.size() || !m_tables[index].doc)
        return;
    const TableDoc &t = m_tables[index];
    p->save();
    p->setClipRect(box, Qt::IntersectClip);
    m_tables[index].doc->draw(reinterpret_cast<litehtml::uint_ptr>(p), qRound(box.x() - t.scroll), qRound(box.y()),
                              nullptr);
    p->restore();
}

QRectF SolutionDocument::tableBox(int index) const
{
    const TableDoc &t = m_tables[index];
    if (t.parent < 0 || t.place.isEmpty())
        return t.place;
    const QRectF parent = tableBox(t.parent);
    return parent.isEmpty() ? QRectF() : t.place.translated(parent.left() - m_tables[t.parent].scroll, parent.top());
}

QRectF SolutionDocument::tableViewport(int index) const
{
    QRectF box = tableBox(index);
    if (m_tables[index].parent < 0)
        return QRectF(box.topLeft(), QSizeF(qMin(box.width(), m_width), box.height()));
    box = box.intersected(tableViewport(m_tables[index].parent));
    return box.isEmpty() ? QRectF() : box;
}

qreal SolutionDocument::maxScroll(int index) const
{
    const QRectF box = tableBox(index);
    const qreal shown = m_tables[index].parent < 0 ? qMin(box.width(), m_width) : box.width();
    return qMax<qreal>(0, m_tables[index].contentWidth - shown);
}

std::optional<int> SolutionDocument::tableAt(const QPointF &pos)
{
    ensureLaidOut();
    // The innermost table: a nested table comes after the tables that hold it.
    for (int i = int(m_tables.size()) - 1; i >= 0; --i)
        if (tableViewport(i).contains(pos))
            return i;
    return std::nullopt;
}

bool SolutionDocument::hasTableAt(const QPointF &pos)
{
    return tableAt(pos).has_value();
}

bool SolutionDocument::scrollTableAt(const QPointF &pos, qreal dx)
{
    const std::optional<int> at = tableAt(pos);
    if (!at)
        return false;
    // A nested table at its end hands the rest of the gesture to the table around it.
    for (int i = *at; i >= 0; i = m_tables[i].parent) {
        TableDoc &t = m_tables[i];
        const qreal next = qBound<qreal>(0, t.scroll + dx, maxScroll(i));
        if (next != t.scroll) {
            t.scroll = next;
            emit changed(false);
            break;
        }
    }
    return true;
}

QVector<SolutionDocument::TableView> SolutionDocument::tables()
{
    ensureLaidOut();
    QVector<TableView> out(m_tables.size());
    for (int i = 0; i < m_tables.size(); ++i) {
        out[i].viewport = tableViewport(i);
        out[i].contentWidth = m_tables[i].contentWidth;
        out[i].scroll = m_tables[i].scroll;
        out[i].parent = m_tables[i].parent;
    }
    return out;
}

QVector<DrawnBox> SolutionDocument::imageBoxes()
{
    ensureLaidOut();
    QVector<DrawnBox> out;
    for (const DrawnBox &b : std::as_const(m_boxes))
        if (b.kind == DrawnBox::Image)
            out.push_back(b);
    return out;
}

void SolutionDocument::tap(const QPointF &pos)
{
    ensureLaidOut();
    std::shared_ptr<litehtml::document> doc = m_doc;
    QPointF local = pos;
    QVector<DrawnBox> boxes = m_boxes;
    if (const std::optional<int> i = tableAt(pos)) {
        local = pos - tableBox(*i).topLeft() + QPointF(m_tables[*i].scroll, 0);
        doc = m_tables[*i].doc;
        boxes = m_tables[*i].boxes;
    }
    for (const DrawnBox &b : std::as_const(boxes)) {
        if (b.kind != DrawnBox::Image || !b.rect.contains(local))
            continue;
        // A refused picture is named by the address as the fragment wrote it.
        if (const int refused = resourceIndex(b.src, html_fragment::kRefusedPicturePrefix); refused >= 0) {
            qDebug().noquote() << "Ontap image: " + m_plan.refusedPictures.value(refused);
            break;
        }
        if (!b.src.startsWith(QLatin1String("quorin-"))) {
            qDebug().noquote() << "Ontap image: " + b.src;
            break;
        }
    }
    litehtml::position::vector redraw;
    const int x = qRound(local.x()), y = qRound(local.y());
    doc->on_mouse_over(x, y, x, y, redraw);
    doc->on_lbutton_down(x, y, x, y, redraw);
    doc->on_lbutton_up(x, y, x, y, redraw);
    doc->on_mouse_leave(redraw);
}

bool SolutionDocument::formulasPending() const
{
    return m_tex.size() != m_plan.tex.size() ||
           std::any_of(m_tex.begin(), m_tex.end(), [](const auto &f) { return !f.has_value(); });
}

bool SolutionDocument::picturesLoading() const
{
    for (const QString &src : m_pictures)
        if (PictureStore::instance()->picture(src).state == PictureStore::State::Loading)
            return true;
    return false;
}

QVector<SolutionDocument::TexError> SolutionDocument::texErrors() const
{
    QVector<TexError> out;
    for (int i = 0; i < m_tex.size() && i < m_plan.tex.size(); ++i)
        if (m_tex[i] && !m_tex[i]->ok)
            out.push_back(TexError{m_plan.tex[i].tex, m_tex[i]->error});
    return out;
}

void SolutionDocument::onPictureChanged(const QString &src)
{
    if (!m_pictures.contains(src))
        return;
    if (PictureStore::instance()->picture(src).state == PictureStore::State::Loading) {
        emit changed(false);
    } else {
        m_docsDirty = true;
        scheduleRebuild();
    }
}

void SolutionDocument::onFormulaReady(const QString &tex, bool display)
{
    for (int i = 0; i < m_plan.tex.size(); ++i)
        if (m_plan.tex[i].tex == tex && m_plan.tex[i].display == display && !m_tex.value(i)) {
            scheduleRebuild();
            return;
        }
}

void SolutionDocument::scheduleRebuild()
{
    if (!m_rebuildTimer.isActive())
        m_rebuildTimer.start();
}
