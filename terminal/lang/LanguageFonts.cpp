/*
 * Turns the font names in a language file into fonts that this system can show. Names known from
 * Windows are looked up in a table and replaced by a fontconfig match of the right kind, while
 * other names are used directly if the family is installed. LanguageUiFont returns a proportional
 * font for menus and labels. LanguageScreenFont builds a list of candidates and measures them,
 * because the terminal screen needs cells of equal width. Either one asks for Japanese support if
 * the charset or the table entry calls for it.
 */
#include "lang/LanguageFonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include <array>
#include <fontconfig/fontconfig.h>

namespace brisel {
namespace {

enum class FontKind { fkSans,
                      fkMono };

// One table entry. The name is UTF-8, and `japanese` makes the replacement cover Japanese even
// when the charset does not ask for it.
struct WindowsFace {
    const char* name;
    FontKind kind;
    bool japanese;
};

// The faces Windows programs of this kind name; compared without regard to case and blanks.
constexpr std::array kWindowsFaces{
    WindowsFace{"MS UI Gothic", FontKind::fkSans, true},
    WindowsFace{"MS PGothic", FontKind::fkSans, true},
    WindowsFace{"ＭＳ Ｐゴシック", FontKind::fkSans, true},
    WindowsFace{"Meiryo", FontKind::fkSans, true},
    WindowsFace{"Meiryo UI", FontKind::fkSans, true},
    WindowsFace{"メイリオ", FontKind::fkSans, true},
    WindowsFace{"Yu Gothic UI", FontKind::fkSans, true},
    WindowsFace{"MS Gothic", FontKind::fkMono, true},
    WindowsFace{"ＭＳ ゴシック", FontKind::fkMono, true},
    WindowsFace{"MS Mincho", FontKind::fkMono, true},
    WindowsFace{"ＭＳ 明朝", FontKind::fkMono, true},
    WindowsFace{"Courier New", FontKind::fkMono, false},
    WindowsFace{"Courier", FontKind::fkMono, false},
    WindowsFace{"Consolas", FontKind::fkMono, false},
    WindowsFace{"Lucida Console", FontKind::fkMono, false},
    WindowsFace{"Terminal", FontKind::fkMono, false},
    WindowsFace{"Fixedsys", FontKind::fkMono, false},
    WindowsFace{"Tahoma", FontKind::fkSans, false},
    WindowsFace{"MS Sans Serif", FontKind::fkSans, false},
    WindowsFace{"MS Shell Dlg", FontKind::fkSans, false},
    WindowsFace{"MS Shell Dlg 2", FontKind::fkSans, false},
    WindowsFace{"Segoe UI", FontKind::fkSans, false},
    WindowsFace{"Arial", FontKind::fkSans, false},
    WindowsFace{"Verdana", FontKind::fkSans, false},
};

QString squeezed(const QString& name)
{
    // Compatibility normalisation turns full-width letters into plain ones and the wide blank into
    // an ordinary one. "MS Gothic", "ms  gothic" and the same name in full-width letters all
    // become "msgothic".
    QString s = name.normalized(QString::NormalizationForm_KC).toCaseFolded();
    s.removeIf([](QChar c) { return c.isSpace(); });
    return s;
}

// The pointer leads into the constant table and stays valid while the program runs. Null means
// that the name is not listed.
const WindowsFace* windowsFace(const QString& name)
{
    const QString key = squeezed(name);
    for (const WindowsFace& face : kWindowsFaces)
        if (squeezed(QString::fromUtf8(face.name)) == key)
            return &face;
    return nullptr;
}

bool systemHas(const QString& family)
{
    if (family.trimmed().isEmpty())
        return false;
    // The whole family name must match, apart from case. Part of a name is not enough.
    const QStringList families = QFontDatabase::families();
    return families.contains(family, Qt::CaseInsensitive);
}

QString matchKind(FontKind kind, bool japanese)
{
    QString pattern = kind == FontKind::fkMono ? QStringLiteral("monospace") : QStringLiteral("sans-serif");
    // Gives for example "monospace:lang=ja", which makes fontconfig prefer a face that covers
    // Japanese.
    if (japanese)
        pattern += QStringLiteral(":lang=ja");
    return FontconfigFamily(pattern);
}

} // namespace

// Returns the family fontconfig would pick for the pattern, or an empty string when parsing or
// matching fails.
QString FontconfigFamily(const QString& pattern)
{
    const QByteArray text = pattern.toUtf8();
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(text.constData()));
    if (!wanted)
        return {};
    // Fontconfig expects both substitutions before a match: first the configured rules, which map
    // generic names such as "monospace" to real families, then defaults for what is still unset.
    // The null argument means the current configuration.
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, wanted, &result);
    QString family;
    FcChar8* name = nullptr;
    // `name` points into `match`, so the family is copied before the pattern is destroyed.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
        family = QString::fromUtf8(reinterpret_cast<const char*>(name));
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(wanted);
    return family;
}

bool HasFixedCells(const QFont& font)
{
    // Narrow, wide and digit glyphs alike; the face's average width is not asked, since a
    // monospaced face may state one a pixel off its glyphs' advance.
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QLatin1Char('W'));
    // In a proportional face "i" is narrower than "W", so the comparison fails. A width of zero is
    // refused too, as it would make the others match without meaning anything.
    return width > 0 && metrics.horizontalAdvance(QLatin1Char('i')) == width && metrics.horizontalAdvance(QLatin1Char('m')) == width && metrics.horizontalAdvance(QLatin1Char('0')) == width;
}

QFont LanguageUiFont(const QString& name, int charset, int pointSize)
{
    QString family;
    // The table comes first, so a listed name is replaced even where a family of that name is
    // installed.
    if (const WindowsFace* face = windowsFace(name))
        family = matchKind(FontKind::fkSans, face->japanese || charset == kShiftJisCharset);
    else if (systemHas(name))
        family = name;
    else
        family = matchKind(FontKind::fkSans, charset == kShiftJisCharset);
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    // Zero or a negative size leaves Qt's default, since QFont accepts only sizes above zero.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

QFont LanguageScreenFont(const QString& name, int charset)
{
    const WindowsFace* face = windowsFace(name);
    // Either sign is enough: the Shift-JIS charset with an unlisted name, or a listed Japanese
    // face with another charset.
    const bool japanese = charset == kShiftJisCharset || (face && face->japanese);
    QStringList candidates;
    if (!face && systemHas(name))
        candidates << name;
    // A Japanese monospaced face may have full-width cells for Latin text as well; the plain
    // monospaced match then keeps the screen's half-width grid (Japanese glyphs come from the
    // fallback fonts).
    candidates << matchKind(FontKind::fkMono, japanese) << matchKind(FontKind::fkMono, false);
    // Order is preference: the named family, the Japanese match, the plain match. The first one
    // that passes the measurement is used.
    for (const QString& family : candidates) {
        if (family.isEmpty())
            continue;
        QFont font(family);
        font.setStyleHint(QFont::TypeWriter);
        // This is only a request to the font matcher, which may still deliver a proportional face,
        // hence the measurement that follows.
        font.setFixedPitch(true);
        if (HasFixedCells(font))
            return font;
    }
    // Reached when no candidate has equal cells. The system's fixed font is returned without being
    // measured.
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

} // namespace brisel
