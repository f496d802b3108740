#include "app/app_fonts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

namespace {

struct FontFile
{
    const char *family;
    const char *fileName;
    const char *systemFamily; // what the file was built from, used when the file is missing
    const char *alias;        // another name the screens use for the same face, or null
};

// Each face is one file, read and cached once; its second name is a substitution, not a copy.
constexpr FontFile kFontFiles[] = {
    {"HARMONYOS_REGULAR", "HARMONYOS_REGULAR.otf", "Noto Sans CJK SC", "HarmonyOS Sans"},
    {"HARMONYOS_BOLD", "HARMONYOS_BOLD.otf", "Noto Sans CJK SC", "HarmonyOS Sans Bold"},
    {"DIGITA", "DIGITA.ttf", "DSEG7 Classic", nullptr},
};

// Three levels cover the program (build/src/quorin) and the tests (build/tests/...), whose fonts
// live in build/fonts, as well as an installed layout with fonts/ beside the executable.
constexpr int kParentLevels = 3;

QString findFile(const QStringList &dirs, const QString &fileName)
{
    for (const QString &dir : dirs) {
        const QFileInfo info(QDir(dir), fileName);
        if (info.isFile())
            return info.absoluteFilePath();
    }
    return {};
}

bool loadFile(const QString &path, const QString &family)
{
    if (path.isEmpty())
        return false;
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return false;
    if (QFontDatabase::applicationFontFamilies(id).contains(family))
        return true;
    // A file that does not carry the expected name would shadow nothing and help nobody.
    QFontDatabase::removeApplicationFont(id);
    return false;
}

} // namespace

QStringList AppFonts::searchDirs()
{
    QStringList dirs;
    const QString fromEnv = qEnvironmentVariable("QUORIN_FONT_DIR");
    if (!fromEnv.isEmpty())
        dirs << QDir(fromEnv).absolutePath();
    QDir dir(QCoreApplication::applicationDirPath());
    for (int level = 0; level <= kParentLevels; ++level) {
        dirs << dir.absoluteFilePath(QStringLiteral("fonts"));
        if (!dir.cdUp())
            break;
    }
    dirs.removeDuplicates();
    return dirs;
}

bool AppFonts::install()
{
    static bool installed = false;
    static bool allLoaded = false;
    if (installed)
        return allLoaded;
    installed = true;

    const QStringList dirs = searchDirs();
    QStringList substituted;
    for (const FontFile &font : kFontFiles) {
        const QString family = QString::fromLatin1(font.family);
        const bool loaded = loadFile(findFile(dirs, QString::fromLatin1(font.fileName)), family);
        if (font.alias)
            QFont::insertSubstitution(QString::fromLatin1(font.alias), family);
        if (loaded)
            continue;
        QFont::insertSubstitution(family, QString::fromLatin1(font.systemFamily));
        if (font.alias) // substitutions are not followed through a second step
            QFont::insertSubstitution(QString::fromLatin1(font.alias), QString::fromLatin1(font.systemFamily));
        substituted << family;
    }
    allLoaded = substituted.isEmpty();
    if (!allLoaded)
        qDebug().noquote() << "AppFonts: font files not found in" << dirs.join(QLatin1Char(':'))
                           << "- substituting system fonts for" << substituted.join(QStringLiteral(", "));
    return allLoaded;
}
