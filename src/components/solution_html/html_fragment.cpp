#include "html_fragment.h"

#include "css_check.h"

#include <gumbo.h>

#include <QSet>

#include <cstring>

namespace html_fragment {
namespace {

const QSet<QByteArray> &droppedElements()
{
    // Elements whose content never reaches the page: code, frames, external resources, forms.
    static const QSet<QByteArray> names = {"script", "noscript", "iframe", "object", "embed", "link", "meta",
                                           "base", "title", "template", "frame", "frameset", "audio", "video",
                                           "canvas", "input", "button", "select", "textarea", "applet",
                                           "param", "source", "track"};
    return names;
}

bool isVoid(const std::string &name)
{
    static const QSet<QByteArray> names = {"area", "br", "col", "embed", "hr", "img", "input", "wbr", "param",
                                           "source", "track", "keygen"};
    return names.contains(QByteArray::fromStdString(name));
}

std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

std::string cleanName(const std::string &s)
{
    std::string out;
    for (char c : s)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == ':')
            out += c;
    return out;
}

// The element name as written (unknown tags such as <tex> included), lower-cased.
std::string elementName(const GumboElement &el)
{
    if (el.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(el.tag);
    GumboStringPiece piece = el.original_tag;
    if (!piece.data || piece.length == 0)
        return {};
    gumbo_tag_from_original_text(&piece);
    return cleanName(lower(std::string(piece.data, piece.length)));
}

std::string svgElementName(const GumboElement &el)
{
    GumboStringPiece piece = el.original_tag;
    if (piece.data && piece.length > 0) {
        gumbo_tag_from_original_text(&piece);
        if (const char *adjusted = gumbo_normalize_svg_tagname(&piece))
            return adjusted;
        return cleanName(lower(std::string(piece.data, piece.length)));
    }
    return el.tag != GUMBO_TAG_UNKNOWN ? gumbo_normalized_tagname(el.tag) : std::string();
}

const GumboAttribute *attribute(const GumboElement &el, const char *name)
{
    return gumbo_get_attribute(&el.attributes, name);
}

bool startsWithCI(const std::string &s, const char *prefix)
{
    return lower(s.substr(0, strlen(prefix))) == prefix;
}

// Collects the text under a node without recursion (the tree can be very deep).
std::string textOf(const GumboNode *root, size_t limit)
{
    std::string out;
    QVector<const GumboNode *> stack{root};
    while (!stack.isEmpty() && out.size() < limit) {
        const GumboNode *n = stack.takeLast();
        if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
            const GumboVector &kids = n->v.element.children;
            for (unsigned i = kids.length; i > 0; --i)
                stack.push_back(static_cast<const GumboNode *>(kids.data[i - 1]));
        } else if (n->type != GUMBO_NODE_COMMENT && n->type != GUMBO_NODE_DOCUMENT) {
            out += n->v.text.text;
        }
    }
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

class Writer
{
public:
    explicit Writer(Plan &plan) : m_plan(plan) {}

    void run(const GumboNode *root)
    {
        struct Frame
        {
            const GumboNode *node;
            unsigned next;
            std::string endTag;      // written when the frame is left
            int restoreTarget;       // output to go back to when the frame opened a table, else kNoTable
        };
        QVector<Frame> stack;
        stack.push_back({root, 0, {}, kNoTable});
        while (!stack.isEmpty()) {
            Frame &top = stack.last();
            const GumboNode *node = top.node;
            const bool hasKids = node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_DOCUMENT ||
                                 node->type == GUMBO_NODE_TEMPLATE;
            const GumboVector *kids = !hasKids ? nullptr
                                      : node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children
                                                                          : &node->v.element.children;
            if (kids && top.next < kids->length) {
                const auto *child = static_cast<const GumboNode *>(kids->data[top.next++]);
                Frame f{child, 0, {}, kNoTable};
                if (enter(child, int(stack.size()), f))
                    stack.push_back(std::move(f));
                continue;
            }
            write(top.endTag);
            if (top.restoreTarget != kNoTable)
                m_target = top.restoreTarget;
            stack.removeLast();
        }
    }

private:
    // The output being written: the body, or the table of that index. An index rather than a
    // pointer, since opening a nested table grows the list of tables.
    Chunks &target() { return m_target == kBody ? m_plan.body : m_plan.tables[m_target]; }

    void write(const std::string &s)
    {
        if (s.empty())
            return;
        Chunks &out = target();
        if (out.isEmpty() || out.last().slot != Slot::Text)
            out.push_back(Chunk{Slot::Text, -1, {}});
        out.last().text += s;
    }

    void placeholder(Slot slot, int index) { target().push_back(Chunk{slot, index, {}}); }

    // Handles a node on the way down. Returns true when its children are to be visited, in
    // which case `frame` says what to write on the way up.
    template<typename Frame>
    bool enter(const GumboNode *node, int depth, Frame &frame)
    {
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            text(node->v.text.text);
            return false;
        case GUMBO_NODE_COMMENT:
        case GUMBO_NODE_DOCUMENT:
            return false;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            break;
        }
        const GumboElement &el = node->v.element;
        if (el.tag_namespace == GUMBO_NAMESPACE_SVG && el.tag == GUMBO_TAG_SVG) {
            m_plan.svgs.push_back(svgDocument(node));
            placeholder(Slot::Svg, int(m_plan.svgs.size()) - 1);
            return false;
        }
        const std::string name = elementName(el);
        if (name.empty() || droppedElements().contains(QByteArray::fromStdString(name)))
            return false;
        // A leading <style> lands in the head; the head's other elements are dropped above.
        if (name == "html" || name == "head" || name == "body" || el.tag_namespace != GUMBO_NAMESPACE_HTML)
            return true;
        if (name == "style") {
            style(node);
            return false;
        }
        if (name == "tex") {
            const std::string tex = textOf(node, kMaxTexLength + 1);
            const GumboAttribute *mode = attribute(el, "display");
            const bool display = mode && (lower(mode->value) == "block" || lower(mode->value) == "true");
            m_plan.tex.push_back(Tex{QString::fromStdString(tex), display});
            placeholder(Slot::Tex, int(m_plan.tex.size()) - 1);
            return false;
        }
        if (name == "img" && !attribute(el, "src"))
            return false;
        if (depth > kMaxDepth) {
            m_plan.truncated = true;
            return true;
        }
        if (name == "table") {
            // Every table, nested ones included, is laid out on its own so that it can
            // scroll sideways instead of being squeezed into its cell.
            m_plan.tables.push_back({});
            placeholder(Slot::Table, int(m_plan.tables.size()) - 1);
            frame.restoreTarget = m_target;
            m_target = int(m_plan.tables.size()) - 1;
        }
        write(startTag(name, el));
        if (!isVoid(name))
            frame.endTag = "</" + name + ">";
        return true;
    }

    void text(const char *raw)
    {
        const size_t room = kMaxTextBytes > m_textBytes ? size_t(kMaxTextBytes - m_textBytes) : 0;
        std::string s(raw);
        if (s.size() > room) {
            // Cut at a character boundary.
            size_t cut = room;
            while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
                --cut;
            s.resize(cut);
            m_plan.truncated = true;
        }
        m_textBytes += qsizetype(s.size());
        write(escapeText(s));
    }

    std::string startTag(const std::string &name, const GumboElement &el)
    {
        std::string out = "<" + name;
        for (unsigned i = 0; i < el.attributes.length; ++i) {
            const auto *a = static_cast<const GumboAttribute *>(el.attributes.data[i]);
            const std::string attr = cleanName(lower(a->name));
            std::string value = a->value;
            if (attr.empty() || startsWithCI(attr, "on"))
                continue;
            if (attr == "style") {
                const QString css = QString::fromStdString(value);
                const QStringList messages = css_check::checkDeclarations(css);
                if (!messages.isEmpty()) {
                    m_plan.consoleLines += css_check::errorReport(css, messages);
                    continue;
                }
            }
            if (name == "img" && attr == "src" && !isAllowedPictureAddress(QString::fromStdString(value))) {
                m_plan.refusedPictures += QString::fromStdString(value);
                value = kRefusedPicturePrefix + std::to_string(m_plan.refusedPictures.size() - 1);
            } else if (name == "img" && attr == "src") {
                const QString src = QString::fromStdString(value).trimmed();
                if (src.startsWith(QLatin1String("http"), Qt::CaseInsensitive) && !m_plan.pictures.contains(src))
                    m_plan.pictures += src;
            }
            out += " " + attr + "=\"" + escapeAttribute(value) + "\"";
        }
        return out + ">";
    }

    void style(const GumboNode *node)
    {
        const std::string css = textOf(node, 64 * 1024);
        const QString text = QString::fromStdString(css);
        const QStringList messages = css_check::checkStyleSheet(text);
        if (!messages.isEmpty()) {
            m_plan.consoleLines += css_check::errorReport(text, messages);
            return;
        }
        write("<style>" + escapeText(css) + "</style>");
    }

    // Writes an inline <svg> subtree as a standalone XML document for QtSvg, leaving out
    // anything that could run code or reach a file.
    QByteArray svgDocument(const GumboNode *root)
    {
        std::string out;
        struct Item
        {
            const GumboNode *node;
            bool close;
            std::string name;
        };
        QVector<Item> stack{{root, false, {}}};
        int budget = 20000; // elements
        while (!stack.isEmpty()) {
            Item item = stack.takeLast();
            if (item.close) {
                out += "</" + item.name + ">";
                continue;
            }
            const GumboNode *n = item.node;
            if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA) {
                out += escapeText(n->v.text.text);
                continue;
            }
            if (n->type != GUMBO_NODE_ELEMENT || --budget < 0)
                continue;
            const GumboElement &el = n->v.element;
            const std::string name = svgElementName(el);
            const std::string lname = lower(name);
            if (name.empty() || lname == "script" || lname == "foreignobject" || lname == "style")
                continue;
            std::string attrs;
            bool external = false;
            for (unsigned i = 0; i < el.attributes.length; ++i) {
                const auto *a = static_cast<const GumboAttribute *>(el.attributes.data[i]);
                std::string an = cleanName(a->name);
                if (an.empty() || startsWithCI(an, "on") || a->attr_namespace == GUMBO_ATTR_NAMESPACE_XMLNS ||
                    an == "xmlns" || startsWithCI(an, "xmlns:"))
                    continue;
                if (a->attr_namespace == GUMBO_ATTR_NAMESPACE_XLINK)
                    an = "xlink:" + an;
                else if (a->attr_namespace == GUMBO_ATTR_NAMESPACE_XML)
                    an = "xml:" + an;
                const std::string v = a->value;
                if ((an == "href" || an == "xlink:href") && !v.empty() && v[0] != '#' && !startsWithCI(v, "data:"))
                    external = true;
                attrs += " " + an + "=\"" + escapeAttribute(v) + "\"";
            }
            if (external)
                continue;
            if (n == root)
                attrs = " xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"" + attrs;
            out += "<" + name + attrs + ">";
            stack.push_back({nullptr, true, name});
            const GumboVector &kids = el.children;
            for (unsigned i = kids.length; i > 0; --i)
                stack.push_back({static_cast<const GumboNode *>(kids.data[i - 1]), false, {}});
        }
        return QByteArray::fromStdString(out);
    }

    Plan &m_plan;
    static constexpr int kNoTable = -2;
    static constexpr int kBody = -1;
    int m_target = kBody;
    qsizetype m_textBytes = 0;
};

} // namespace

namespace {
std::string escapeHtml(const std::string &s, bool quotes)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += quotes ? "&quot;" : "\""; break;
        case '\0': break;
        default: out += c;
        }
    }
    return out;
}
} // namespace

std::string escapeText(const std::string &s)
{
    return escapeHtml(s, false);
}

std::string escapeAttribute(const std::string &s)
{
    return escapeHtml(s, true);
}

bool isAllowedPictureAddress(const QString &src)
{
    const QString s = src.trimmed();
    return s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("asset:"), Qt::CaseInsensitive);
}

Plan plan(const QString &content)
{
    Plan result;
    QByteArray utf8 = content.toUtf8();
    if (utf8.size() > kMaxInputBytes) {
        qsizetype cut = kMaxInputBytes;
        while (cut > 0 && (static_cast<unsigned char>(utf8.at(cut)) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
        result.truncated = true;
    }
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0; // the error list is never read
    GumboOutput *out = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    Writer(result).run(out->document);
    gumbo_destroy_output(&options, out);
    return result;
}

QVector<Tex> formulas(const QString &content)
{
    return plan(content).tex;
}

QStringList pictures(const QString &content)
{
    return plan(content).pictures;
}

} // namespace html_fragment
