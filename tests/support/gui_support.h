#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class DemoService;
class QPointingDevice;
class QQuickItem;
class QQuickWindow;
class QuorinApp;
class ToolOverlay;

namespace GuiSupport {
// Grabs what the window shows now.
QImage grab(QQuickWindow *window);
// Saves a screenshot under <build>/screenshots/<name>.png so a person can look at it;
// returns the path.
QString saveScreenshot(const QImage &image, const QString &name);
// How many distinct colours a region holds (a drawn page has many, an empty one few).
int distinctColours(const QImage &image, const QRect &region, int step = 4);
QColor averageColour(const QImage &image, const QRect &region);
// The contrast ratio of two colours as the web's accessibility guidelines define it: (L1 + 0.05) / (L2 + 0.05) of
// their relative luminances, the lighter over the darker; 1 for equal colours, 21 for black and white.
double contrastRatio(const QColor &a, const QColor &b);
// The most frequent colour of a region: the background behind text drawn on it.
QColor dominantColour(const QImage &image, const QRect &region);
// The lightest pixel of a region (by relative luminance): the glyphs of white text on a darker panel.
QColor lightestColour(const QImage &image, const QRect &region);
// An item's bounds in window coordinates.
QRect sceneRect(QQuickItem *item);
// The centre of an item in window coordinates.
QPoint centreOf(QQuickItem *item);
// A left click at the centre of an item.
void clickCentre(QQuickWindow *window, QQuickItem *item);
// Every item of that object name below `root` in the visual tree (list delegates are not QObject children of the
// window, so findChildren misses them).
QList<QQuickItem *> visualItems(QQuickItem *root, const QString &name);
// Two fingers 120 apart vertically, pressed at `from` and moved sideways by `dx` in `steps` moves, then lifted.
void twoFingerSwipe(QQuickWindow *window, QPointingDevice *touch, QPoint from, int dx, int steps);
// Starts the program against `service` in a 1920 × 1080 window, signs in with the demo account through the form and
// waits for the home screen. Null (with the reason in `why`) when a step failed; the caller deletes the app.
QuorinApp *startSignedIn(DemoService &service, QString *why);
// The visible item of that object name in the window, or null.
QQuickItem *visibleItem(QQuickWindow *window, const QString &name);
// Signs the demo service's teacher in through the sign-in form (the fields set, the button clicked) and waits for
// the home screen. False, with a warning, when that does not happen in time.
bool signInAsDemoTeacher(QQuickWindow *window, const DemoService &service);
// On the home screen: scrolls the schedule to the class whose title ends with `title`, clicks its card and waits for
// the lesson's controller. False, with a warning, when any step fails.
bool openLessonNamed(QQuickWindow *window, const QString &title);
// How many pixels of a region (every one) lie within `tolerance` of `colour` in each channel: a probe for a flat
// colour that only the right picture has there.
int pixelsWithin(const QImage &image, const QRect &region, const QColor &colour, int tolerance = 16);
// Waits until the page stack's transition has ended (the page on top fully shown). False after `timeoutMs`.
bool waitForPagesSettled(QQuickWindow *window, int timeoutMs = 10000);
// Waits until the confirmation dialog on show has finished its opening spring. False after `timeoutMs`.
bool waitForDialogOpened(QQuickWindow *window, int timeoutMs = 10000);
// Waits until the newest toast has finished springing in (it then stands still until it fades).
bool waitForToastShown(QQuickWindow *window, int timeoutMs = 10000);
// Waits until every Image below `root` that has a source is loaded, so a grab shows the pictures.
bool waitForImages(QQuickItem *root, int timeoutMs = 10000);
// Whether the product logo is drawn at the sign-in screen's logo item: its pink mark and its white name, which
// neither a blank window nor the photographs behind it hold in those amounts. `why` gets the counts.
// `logoName` names another logo item of the same picture (the home screen's "homeLogo").
bool showsLoginLogo(QQuickWindow *window, const QImage &shot, QString *why = nullptr,
                    const QString &logoName = QStringLiteral("loginLogo"));
// Whether the schedule's class cards inside the list's viewport are drawn with their own face colour (white, or
// the running class's pale pink) over most of their area, at least three of them. `why` names the first that is not.
bool scheduleCardsDrawn(QQuickWindow *window, const QImage &shot, QString *why = nullptr);
// Waits until the window has swapped `frames` more frames (asking for them), so a change is on screen.
bool waitForFrames(QQuickWindow *window, int frames = 1, int timeoutMs = 5000);
// Types text into the item that has the keyboard focus, one key at a time (QTest::keyClicks takes widgets only).
void typeText(QQuickWindow *window, const QString &text);
// The visible item of that object name anywhere in the window's visual tree (list delegates included), or null.
QQuickItem *shownItem(QQuickWindow *window, const QString &name);
// How many pixels of a region (every second row and column) are near `colour`: the channels' differences add up to
// less than `tolerance`.
int pixelsNear(const QImage &image, const QRect &region, const QColor &colour, int tolerance = 40);
// The drawing board's red pen. Of the demo clips' colour bars only the red one (leftmost) also passes.
bool isPenRed(const QColor &c);
// Of 17 points spread along the line from `from` to `to` (its ends left out), how many are pen red.
int penRedAlong(const QImage &image, QPoint from, QPoint to);
// The left button pressed at `from`, moved to `to` in `steps` moves and released there.
void mouseStroke(QQuickWindow *window, QPoint from, QPoint to, int steps = 24);
// The left button held at `at` until `shown` holds (a long press that opens something), then released. It is pressed
// only after a pause, so that it makes no double click with an earlier click. False, with a warning, when `shown`
// does not hold in time; the button is released either way.
bool mouseHoldUntil(QQuickWindow *window, QPoint at, const std::function<bool()> &shown, int timeoutMs = 4000);
// On the question screen: clicks the letter tab of an option ("A", "B", ...). False when there is no such tab.
bool tapLetter(QQuickWindow *window, const QString &letter);
// One finger down and up at once at `at`: a tap.
void fingerTap(QQuickWindow *window, QPointingDevice *touch, QPoint at);
// The lesson's video frame: 16:9, centred in the window.
QRect videoRect(QQuickWindow *window);
// The demo clips' test pattern: six colour bars, left to right, full height. Sampled in a band near the top of the
// picture in `frame` (below the title icon, above the title box), each bar's most frequent colour, scaled by `dim`
// for a veil over the picture. Empty when every bar is there, else what was found.
QString colourBarsMismatch(const QImage &image, const QRect &frame, double dim = 1.0);
// How many pictures the lesson's video output has drawn so far (0 without one).
int picturesSoFar(QQuickWindow *window);
// Waits until the lesson's video output, shown by the current video surface, has drawn `more` pictures after `since`
// (its count before).
bool waitForPicture(QQuickWindow *window, int since = 0, int more = 1);
// Removes every file the lesson read-ahead keeps on the disk (a test that breaks a video's address wants it fetched).
void clearReadAhead();
// Starts the program against `service` in a 1920 × 1080 window, on the sign-in screen. Null (with the reason in
// `why`) when a step failed; the caller deletes the app.
QuorinApp *startProgram(DemoService &service, QString *why);
// Whether each channel of two colours lies within `tolerance` of the other's.
bool coloursNear(const QColor &a, const QColor &b, int tolerance);
// The window resized to `size`, waited for until the design surface has followed and the screen settled.
bool resizeWindow(QQuickWindow *window, QSize size);
// The lesson screen's tool overlay, or null.
ToolOverlay *lessonTools(QQuickWindow *window);
// A point of the open tool ring, `radius` from its centre at `degrees` (0 right, clockwise), in the window; (-1, -1)
// without a ring.
QPoint ringPoint(QQuickWindow *window, qreal radius, qreal degrees);
// The data column "size" (QSize) with the two window sizes every screen is checked at: 1920 × 1080 and 1366 × 768.
void addWindowSizes();
// Every text a teacher reads below `root` (visible, not transparent, with text, inside the window): one line for each
// that is drawn smaller than 12 px or at less than 4.5 : 1 against what lies behind it in `shot` (the median of the
// pixels around and under it, the text's own colour blended over that). Empty when every text passes.
QStringList unreadableTexts(QQuickItem *root, const QImage &shot);
// The pixel of median luminance in a region: what lies behind a text drawn there, its glyphs being the fewer pixels.
QColor medianColour(const QImage &image, const QRect &region);
} // namespace GuiSupport
