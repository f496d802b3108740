#pragma once

#include <litehtml/litehtml.h>

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QVector>
#include <functional>

// What a drawing pass saw, kept for line counting and hit tests.
struct DrawnBox
{
    enum Kind { Text, Image } kind = Text;
    QRectF rect;
    QString src;      // images
    int baseline = 0; // text: the baseline's y
    int font = 0;     // text: font handle
};

// litehtml's window on Qt: fonts through QFont, drawing through QPainter. Pictures and the
// program's own placeholders (formulas, inline SVG, tables) are drawn by the owner through
// the callbacks, so that the container stays free of resource management.
class QtContainer : public litehtml::document_container
{
public:
    struct Hooks
    {
        std::function<QSizeF(const QString &src)> imageSize;
        std::function<void(const QString &src)> loadImage;
        std::function<void(QPainter *p, const QString &src, const QRectF &box)> drawImage;
        std::function<void(const QString &url)> anchorClicked;
    };

    QtContainer(Hooks hooks, QString defaultFamily, int defaultSize);
    ~QtContainer() = default;

    void setViewportWidth(int width) { m_viewportWidth = width; }
    // The painter of the drawing pass under way (null while recording), for clipping.
    void setClipPainter(QPainter *p) { m_clipPainter = p; }
    // Drawing passes with a null painter only record boxes.
    void beginRecording() { m_boxes.clear(); }
    const QVector<DrawnBox> &boxes() const { return m_boxes; }
    const QFont &font(int handle) const { return m_fonts.at(handle - 1); }

    litehtml::uint_ptr create_font(const litehtml::tchar_t *faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics *fm) override;
    void delete_font(litehtml::uint_ptr) override {}
    int text_width(const litehtml::tchar_t *text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t *text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position &pos) override;
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return m_defaultSize; }
    const litehtml::tchar_t *get_default_font_name() const override { return m_defaultFamilyUtf8.constData(); }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker &marker) override;
    void load_image(const litehtml::tchar_t *src, const litehtml::tchar_t *baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t *src, const litehtml::tchar_t *baseurl, litehtml::size &sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint &bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders &borders, const litehtml::position &draw_pos,
                      bool root) override;
    void set_caption(const litehtml::tchar_t *) override {}
    void set_base_url(const litehtml::tchar_t *) override {}
    void link(const std::shared_ptr<litehtml::document> &, const litehtml::element::ptr &) override {}
    void on_anchor_click(const litehtml::tchar_t *url, const litehtml::element::ptr &el) override;
    void set_cursor(const litehtml::tchar_t *) override {}
    void transform_text(litehtml::tstring &text, litehtml::text_transform tt) override;
    // External style sheets are never fetched.
    void import_css(litehtml::tstring &, const litehtml::tstring &, litehtml::tstring &) override {}
    void set_clip(const litehtml::position &pos, const litehtml::border_radiuses &bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position &client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t *, const litehtml::string_map &,
                                                      const std::shared_ptr<litehtml::document> &) override
    {
        return nullptr;
    }
    void get_media_features(litehtml::media_features &media) const override;
    void get_language(litehtml::tstring &language, litehtml::tstring &culture) const override;
    // CJK text breaks between any two characters; other scripts at spaces.
    void split_text(const char *text, const std::function<void(const litehtml::tchar_t *)> &on_word,
                    const std::function<void(const litehtml::tchar_t *)> &on_space) override;

private:
    static QPainter *painter(litehtml::uint_ptr hdc) { return reinterpret_cast<QPainter *>(hdc); }

    Hooks m_hooks;
    QString m_defaultFamily;
    QByteArray m_defaultFamilyUtf8;
    int m_defaultSize;
    int m_viewportWidth = 800;
    QVector<QFont> m_fonts;
    QVector<DrawnBox> m_boxes;
    int m_clipDepth = 0;
    QPainter *m_clipPainter = nullptr;
};
