#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <string>

// Turns an outside HTML fragment into input that litehtml can take safely. The fragment is
// parsed once with gumbo and written back out with:
//   - every <tex> element, every inline <svg> and every <table> replaced by a placeholder
//     that the document fills in later (a formula, an SVG picture, a scrolling table laid out
//     on its own; a table nested in a cell is a placeholder inside its parent table);
//   - <img> without src dropped, picture addresses limited to http, https, data and asset:
//     (any other address becomes a "quorin-blocked:" placeholder that remembers it, so that a
//     tap can still name it);
//   - scripts, frames, external style sheets and event attributes removed;
//   - styles that fail the syntax check dropped (their console report is kept);
//   - nesting depth and text volume capped, so that hostile input stays cheap to lay out.
namespace html_fragment {

enum class Slot { Text, Tex, Svg, Table };

// A piece of output HTML: literal text, or a placeholder for entry `index` of the plan.
struct Chunk
{
    Slot slot = Slot::Text;
    int index = -1;
    std::string text;
};
using Chunks = QVector<Chunk>;

struct Tex
{
    QString tex;
    bool display = false;
};

struct Plan
{
    Chunks body;                 // the fragment, without the outer wrapper
    QVector<Chunks> tables;      // each <table> element; a parent comes before the tables it holds
    QVector<Tex> tex;            // formulas, in document order
    QVector<QByteArray> svgs;    // inline SVG documents, as standalone XML
    QStringList refusedPictures; // picture addresses that are not fetched, as written
    QStringList pictures;        // the http(s) picture addresses the fragment shows, once each, in document order
    QStringList consoleLines;    // style error reports, in document order
    bool truncated = false;      // text or depth was cut
};

// Limits that keep hostile fragments bounded.
constexpr qsizetype kMaxInputBytes = 1 << 20;    // the rest of a longer fragment is ignored
constexpr int kMaxDepth = 200;                   // deeper elements keep their text only
constexpr qsizetype kMaxTextBytes = 256 * 1024;  // far more than 140 lines can show
constexpr int kMaxTexLength = 20000;

// A refused picture's src in the output: the prefix and its index in `refusedPictures`.
constexpr const char *kRefusedPicturePrefix = "quorin-blocked:";

Plan plan(const QString &content);

// The formulas of a fragment, without building the rest (for prefetching).
QVector<Tex> formulas(const QString &content);
// The http(s) picture addresses a fragment shows (for fetching them ahead).
QStringList pictures(const QString &content);

// Whether a picture address may be fetched: http, https, data, or a packaged asset:.
bool isAllowedPictureAddress(const QString &src);

// Concatenates chunks; `fill` yields the HTML for each placeholder.
template<typename Fill>
std::string assemble(const Chunks &chunks, Fill &&fill)
{
    std::string out;
    for (const Chunk &c : chunks) {
        if (c.slot == Slot::Text)
            out += c.text;
        else
            out += fill(c.slot, c.index);
    }
    return out;
}

std::string escapeText(const std::string &s);
std::string escapeAttribute(const std::string &s);

} // namespace html_fragment
