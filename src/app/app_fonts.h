#pragma once

#include <QStringList>

// The font families the screens name ("HARMONYOS_REGULAR", "HarmonyOS Sans", "HARMONYOS_BOLD",
// "HarmonyOS Sans Bold", "DIGITA") come from font files built with the program (tools/fonts):
// renamed, trimmed copies of Noto Sans CJK SC Regular and Bold and of DSEG7 Classic, so that each
// family resolves to a real face of the right weight.
namespace AppFonts {

// Loads the font files into the application's font database. Needs a QGuiApplication.
// Looks in $QUORIN_FONT_DIR, then in "fonts" beside the executable and beside up to three of its
// parent folders. A family whose file is missing or unreadable is mapped onto the system font it
// was made from ("Noto Sans CJK SC", "DSEG7 Classic"), which keeps the text readable but loses the
// bold weight. Returns true when every file was loaded. Safe to call more than once.
bool install();

// The folders searched, in order.
QStringList searchDirs();

} // namespace AppFonts
