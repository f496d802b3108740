#include "qt_container.h"

#include <QFontMetricsF>
#include <QPainterPath>

namespace {

QColor toQColor(const litehtml::web_color &c)
{
    return QColor(c.red, c.green, c.blue, c.alpha);
}

QRectF toRect(const litehtml::position &p)
{
    return QRectF(p.x, p.y, p.width, p.height);
}

bool isCjk(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Chinese typesetting keeps opening brackets with what follows and closing punctuation with
// what precedes.
bool opensCjk(char32_t c)
{
    return c == U'（' || c == U'《' || c == U'「' || c == U'『' || c == U'【' || c == U'〔' || c == U'“' ||
           c == U'‘' || c == U'〈';
}

bool closesCjk(char32_t c)
{
    return c == U'）' || c == U'》' || c == U'」' || c == U'』' || c == U'】' || c == U'〕' || c == U'”' ||
           c == U'’' || c == U'〉' || c == U'，' || c == U'。' || c == U'、' || c == U'；' || c == U'：' ||
           c == U'？' || c == U'！' || c == U'…' || c == U'·';
}

// Decodes one UTF-8 sequence at s[i]; returns its length (1 for malformed bytes).
int utf8At(const char *s, char32_t *out)
{
    const auto b = static_cast<unsigned char>(s[0]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto n = static_cast<unsigned char>(s[k]);
        if ((n & 0xC0) != 0x80) {
            *out = b;
            return 1;
        }
        c = (c << 6) | (n & 0x3F);
    }
    *out = c;
    return len;
}

} // namespace

QtContainer::QtContainer(Hooks hooks, QString defaultFamily, int defaultSize)
    : m_hooks(std::move(hooks)), m_defaultFamily(std::move(defaultFamily)),
      m_defaultFamilyUtf8(m_defaultFamily.toUtf8()), m_defaultSize(defaultSize)
{
}

litehtml::uint_ptr QtContainer::create_font(const litehtml::tchar_t *faceName, int size, int weight,
                                            litehtml::font_style italic, unsigned int decoration,
                                            litehtml::font_metrics *fm)
{
    QStringList families;
    for (QString f : QString::fromUtf8(faceName).split(u',', Qt::SkipEmptyParts)) {
        f = f.trimmed();
        if (f.size() > 1 && (f.startsWith(u'"') || f.startsWith(u'\'')))
            f = f.mid(1, f.size() - 2);
        if (f == QLatin1String("sans-serif"))
            f = QStringLiteral("Noto Sans CJK SC");
        else if (f == QLatin1String("serif"))
            f = QStringLiteral("Noto Serif CJK SC");
        else if (f == QLatin1String("monospace"))
            f = QStringLiteral("DejaVu Sans Mono");
        if (!f.isEmpty())
            families << f;
    }
    // Chinese text always finds a face, whatever the fragment asked for.
    families << QStringLiteral("Noto Sans CJK SC");
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(qBound(1, size, 2000));
    font.setWeight(QFont::Weight(qBound(1, weight, 1000)));
    font.setItalic(italic == litehtml::fontStyleItalic);
    font.setUnderline(decoration & litehtml::font_decoration_underline);
    font.setStrikeOut(decoration & litehtml::font_decoration_linethrough);
    font.setOverline(decoration & litehtml::font_decoration_overline);
    font.setHintingPreference(QFont::PreferNoHinting);

    int handle = 0;
    for (int i = 0; i < m_fonts.size(); ++i)
        if (m_fonts.at(i) == font) {
            handle = i + 1;
            break;
        }
    if (!handle) {
        m_fonts.push_back(font);
        handle = int(m_fonts.size());
    }
    if (fm) {
        const QFontMetricsF metrics(font);
        fm->ascent = qCeil(metrics.ascent());
        fm->descent = qCeil(metrics.descent());
        fm->height = fm->ascent + fm->descent;
        fm->x_height = qRound(metrics.xHeight());
        fm->draw_spaces = italic == litehtml::fontStyleItalic || decoration;
    }
    return litehtml::uint_ptr(handle);
}

int QtContainer::text_width(const litehtml::tchar_t *text, litehtml::uint_ptr hFont)
{
    if (!hFont || int(hFont) > m_fonts.size())
        return 0;
    return qCeil(QFontMetricsF(font(int(hFont))).horizontalAdvance(QString::fromUtf8(text)));
}

void QtContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t *text, litehtml::uint_ptr hFont,
                            litehtml::web_color color, const litehtml::position &pos)
{
    if (!hFont || int(hFont) > m_fonts.size())
        return;
    const QFont &f = font(int(hFont));
    const int ascent = qCeil(QFontMetricsF(f).ascent());
    QPainter *p = painter(hdc);
    if (!p) {
        m_boxes.push_back(DrawnBox{DrawnBox::Text, toRect(pos), {}, pos.y + ascent, int(hFont)});
        return;
    }
    p->setFont(f);
    p->setPen(toQColor(color));
    p->drawText(QPointF(pos.x, pos.y + ascent), QString::fromUtf8(text));
}

void QtContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker &marker)
{
    QPainter *p = painter(hdc);
    if (!p)
        return;
    const QRectF r = toRect(marker.pos);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QColor c = toQColor(marker.color);
    if (marker.marker_type == litehtml::list_style_type_decimal) {
        if (marker.font && int(marker.font) <= m_fonts.size())
            p->setFont(font(int(marker.font)));
        p->setPen(c);
        const QString label = QString::number(marker.index) + u'.';
        const qreal w = QFontMetricsF(p->font()).horizontalAdvance(label);
        p->drawText(QRectF(r.right() - w - r.width(), r.top() - r.height(), w + r.width(), r.height() * 3),
                    Qt::AlignRight | Qt::AlignVCenter, label);
    } else if (marker.marker_type == litehtml::list_style_type_circle) {
        p->setPen(QPen(c, 1));
        p->drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    } else if (marker.marker_type == litehtml::list_style_type_square) {
        p->fillRect(r, c);
    } else if (marker.marker_type != litehtml::list_style_type_none) {
        p->setPen(Qt::NoPen);
        p->setBrush(c);
        p->drawEllipse(r);
    }
    p->restore();
}

void QtContainer::load_image(const litehtml::tchar_t *src, const litehtml::tchar_t *, bool)
{
    if (src && *src && m_hooks.loadImage)
        m_hooks.loadImage(QString::fromUtf8(src));
}

void QtContainer::get_image_size(const litehtml::tchar_t *src, const litehtml::tchar_t *, litehtml::size &sz)
{
    const QSizeF s = (src && *src && m_hooks.imageSize) ? m_hooks.imageSize(QString::fromUtf8(src)) : QSizeF();
    sz.width = qCeil(s.width());
    sz.height = qCeil(s.height());
}

void QtContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint &bg)
{
    QPainter *p = painter(hdc);
    if (!bg.image.empty()) {
        const QString src = QString::fromUtf8(bg.image.c_str());
        const QRectF box(bg.origin_box.x, bg.origin_box.y, bg.image_size.width, bg.image_size.height);
        if (!p) {
            m_boxes.push_back(DrawnBox{DrawnBox::Image, box, src, 0, 0});
            return;
        }
        p->save();
        p->setClipRect(toRect(bg.clip_box), Qt::IntersectClip);
        if (m_hooks.drawImage)
            m_hooks.drawImage(p, src, box);
        p->restore();
        return;
    }
    if (!p || bg.color.alpha == 0)
        return;
    const QRectF r = toRect(bg.clip_box);
    const auto &br = bg.border_radius;
    if (br.top_left_x || br.top_right_x || br.bottom_left_x || br.bottom_right_x) {
        QPainterPath path;
        path.addRoundedRect(r, br.top_left_x, br.top_left_y);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->fillPath(path, toQColor(bg.color));
        p->restore();
    } else {
        p->fillRect(r, toQColor(bg.color));
    }
}

void QtContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders &borders,
                               const litehtml::position &draw_pos, bool)
{
    QPainter *p = painter(hdc);
    if (!p)
        return;
    const QRectF r = toRect(draw_pos);
    auto visible = [](const litehtml::border &b) {
        return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden &&
               b.color.alpha > 0;
    };
    if (visible(borders.top))
        p->fillRect(QRectF(r.left(), r.top(), r.width(), borders.top.width), toQColor(borders.top.color));
    if (visible(borders.bottom))
        p->fillRect(QRectF(r.left(), r.bottom() - borders.bottom.width, r.width(), borders.bottom.width),
                    toQColor(borders.bottom.color));
    if (visible(borders.left))
        p->fillRect(QRectF(r.left(), r.top(), borders.left.width, r.height()), toQColor(borders.left.color));
    if (visible(borders.right))
        p->fillRect(QRectF(r.right() - borders.right.width, r.top(), borders.right.width, r.height()),
                    toQColor(borders.right.color));
}

void QtContainer::on_anchor_click(const litehtml::tchar_t *url, const litehtml::element::ptr &)
{
    if (m_hooks.anchorClicked)
        m_hooks.anchorClicked(QString::fromUtf8(url ? url : ""));
}

void QtContainer::transform_text(litehtml::tstring &text, litehtml::text_transform tt)
{
    QString t = QString::fromUtf8(text.c_str());
    if (tt == litehtml::text_transform_uppercase)
        t = t.toUpper();
    else if (tt == litehtml::text_transform_lowercase)
        t = t.toLower();
    else if (tt == litehtml::text_transform_capitalize && !t.isEmpty())
        t[0] = t[0].toUpper();
    text = t.toStdString();
}

void QtContainer::set_clip(const litehtml::position &pos, const litehtml::border_radiuses &, bool, bool)
{
    ++m_clipDepth;
    // Clipping needs a painter; the drawing pass passes it through hdc, which set_clip does
    // not receive, so the current painter is remembered by the owner's draw call.
    if (m_clipPainter) {
        m_clipPainter->save();
        m_clipPainter->setClipRect(toRect(pos), Qt::IntersectClip);
    }
}

void QtContainer::del_clip()
{
    if (m_clipDepth == 0)
        return;
    --m_clipDepth;
    if (m_clipPainter)
        m_clipPainter->restore();
}

void QtContainer::get_client_rect(litehtml::position &client) const
{
    client = litehtml::position(0, 0, m_viewportWidth, 1080);
}

void QtContainer::get_media_features(litehtml::media_features &media) const
{
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = m_viewportWidth;
    media.height = media.device_height = 1080;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
}

void QtContainer::get_language(litehtml::tstring &language, litehtml::tstring &culture) const
{
    language = "zh";
    culture = "zh-CN";
}

void QtContainer::split_text(const char *text, const std::function<void(const litehtml::tchar_t *)> &on_word,
                             const std::function<void(const litehtml::tchar_t *)> &on_space)
{
    // A word is a run of non-CJK characters or one CJK character, with opening brackets
    // glued to its front and closing punctuation glued to its back.
    std::string word;
    bool wordEndsCjk = false;   // the word ends with a CJK character: the next one starts anew
    bool wordIsOpeners = false; // the word holds only opening brackets so far
    std::string space;
    auto flush = [&]() {
        if (!word.empty())
            on_word(word.c_str());
        word.clear();
        wordEndsCjk = false;
        wordIsOpeners = false;
    };
    for (const char *s = text; *s;) {
        char32_t c = 0;
        const int len = utf8At(s, &c);
        const std::string ch(s, size_t(len));
        s += len;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            flush();
            space.assign(1, char(c));
            on_space(space.c_str());
        } else if (c == U'\u3000') {
            // The ideographic space fills answer brackets such as "（　　）": keep it in the word.
            word += ch;
        } else if (closesCjk(c)) {
            word += ch;
            wordEndsCjk = true;
            wordIsOpeners = false;
        } else if (opensCjk(c)) {
            if (!wordIsOpeners)
                flush();
            word += ch;
            wordIsOpeners = true;
        } else if (isCjk(c)) {
            if (!wordIsOpeners)
                flush();
            word += ch;
            wordEndsCjk = true;
            wordIsOpeners = false;
        } else {
            if (wordEndsCjk)
                flush();
            word += ch;
            wordIsOpeners = false;
        }
    }
    flush();
}
