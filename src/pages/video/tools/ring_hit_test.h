#pragma once

#include <QPointF>
#include <QStringList>

#include <optional>

// Where a tap on the 440 × 440 ring area lands, in the ring's own logical pixels (centre (220, 220), angles in
// degrees on screen: 0 right, growing clockwise). Pure geometry: what a colour or a function then does is the tool
// overlay's.
namespace RingHitTest {

inline constexpr qreal kCentre = 220;
// The main ring's band of function sectors.
inline constexpr qreal kInner = 60;
inline constexpr qreal kOuter = 150;
// The band of the colour and more-function sub-rings; the more sub-ring is drawn out to kMoreOuter, and what is drawn
// can be hit.
inline constexpr qreal kSubInner = 160;
inline constexpr qreal kSubOuter = 220;
inline constexpr qreal kMoreOuter = 230;
inline constexpr int kFunctionCount = 8;
inline constexpr int kClear = 0;
inline constexpr int kBrush = 1;
inline constexpr int kNext = 2;
inline constexpr int kCatalog = 3;
inline constexpr int kMore = 4;
inline constexpr int kTimer = 5;
inline constexpr int kPrevious = 6;
inline constexpr int kEraser = 7;
// Codes of the result: 0–7 a function, 100 + k a colour, 200 + j a more function.
inline constexpr int kColorBase = 100;
inline constexpr int kMoreBase = 200;

// The screen angle of function i (270, 315, 0, 45, 90, 135, 180, 225).
qreal functionAngle(int index);
// The screen angle of more function j (60 + 20·j).
qreal moreFunctionAngle(int index);

struct Result
{
    // Nothing: the tap was outside every band.
    std::optional<int> code;
    // The console lines the test writes on its way, in order.
    QStringList log;
};

// The code for a tap at `p` while function `selectedFunctionIndex` is selected (−1 none): the colour sub-ring while
// the brush (1) is selected, the more sub-ring while more (4) is, else (and for a tap beside them) the main ring's
// nearest function; ties go to the lower index.
Result locate(QPointF p, int selectedFunctionIndex);

} // namespace RingHitTest
