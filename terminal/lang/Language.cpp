/*
 * Lists the language files of a folder in a menu and dresses the main window in the chosen one.
 * ListLanguageFiles collects names and paths in two parallel lists and builds the menu from the
 * recent-items list. A menu click or the start-up call leads to LoadLanguageFile, which lets
 * ApplyFile set fonts, captions and texts, then stores the file name, moves the check mark, fits
 * the window and emits LanguageApplied. List the files before loading one, because the check mark
 * is found through those lists. Failures are collected in `lastError_`.
 */
#include "lang/Language.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

#include "lang/LanguageFile.h"
#include "lang/LanguageFonts.h"
#include "lang/LanguageKeys.h"
#include "settings/IniGT.h"

namespace brisel {
namespace {

// Upper end of the range accepted for LanguageID and Charset. A value outside 0 to 255 is replaced
// by the default.
constexpr int kMaxCharset = 255;

// The object's real class decides which setter receives the text, and an object of no known class
// is left as it is. QMenu is also a QWidget, so it has to be tested before the general widget
// branch.
void setText(QObject* object, TLanguageProperty property, const QString& text)
{
    if (auto* action = qobject_cast<QAction*>(object)) {
        if (property == TLanguageProperty::lpHint) {
            action->setToolTip(text);
            action->setStatusTip(text);
        } else {
            action->setText(text);
        }
    } else if (auto* menu = qobject_cast<QMenu*>(object)) {
        if (property == TLanguageProperty::lpHint)
            menu->menuAction()->setStatusTip(text);
        else
            menu->setTitle(text);
    } else if (auto* widget = qobject_cast<QWidget*>(object)) {
        if (property == TLanguageProperty::lpHint) {
            widget->setToolTip(text);
            widget->setStatusTip(text);
        } else if (property == TLanguageProperty::lpCaption) {
            // A widget has no common caption setter, so each family is tried in turn. A line edit
            // shows the text as its placeholder, a spin box in place of its minimum value, and a
            // widget of another class stays unchanged.
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->setText(text);
            else if (auto* label = qobject_cast<QLabel*>(widget))
                label->setText(text);
            else if (auto* group = qobject_cast<QGroupBox*>(widget))
                group->setTitle(text);
            else if (auto* field = qobject_cast<QLineEdit*>(widget))
                field->setPlaceholderText(text);
            else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
                spin->setSpecialValueText(text);
        } else {
            // A toolbar: its title captions its entry in the toolbar menus.
            widget->setWindowTitle(text);
        }
    }
}

void setOn(QWidget* window, const TLanguageTarget& target, const QString& text)
{
    // ApplyFile passes both targets of each entry, and an empty name marks one that is not in use.
    if (target.objectName.empty())
        return;
    // The view need not end in a null character, so its length is passed along.
    const QString name = QString::fromUtf8(target.objectName.data(), qsizetype(target.objectName.size()));
    // Several objects at any depth may share the name, and each of them receives the text.
    for (QObject* object : window->findChildren<QObject*>(name))
        setText(object, target.property, text);
}

int within(int value, int low, int high, int fallback)
{
    // A value out of range gives the fallback, not the nearest limit: with limits 6 to 36, a font
    // size of 40 becomes the default and not 36.
    return value >= low && value <= high ? value : fallback;
}

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString orDefault(const QString& text, std::string_view fallback)
{
    // Text made up of blanks counts as missing. Other text is returned as it is, with its outer
    // blanks.
    return text.trimmed().isEmpty() ? fromView(fallback) : text;
}

} // namespace

// Inserted values are not scanned again, so a "%2" inside a value stays literal. For "%2-%1 %3"
// with the values "%2" and "b" the result is "b-%2 %3": the third marker has no value and is
// copied.
QString FillIn(const QString& format, std::initializer_list<QString> values)
{
    QString result;
    result.reserve(format.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A "%" at the very end, or one followed by something other than a digit, gives -1 and is
        // copied. One digit is read, so "%12" means the first value followed by "2".
        const int n = c == QLatin1Char('%') && i + 1 < format.size() ? format.at(i + 1).digitValue() : -1;
        if (n >= 1 && std::size_t(n) <= values.size()) {
            result += *(values.begin() + (n - 1));
            // Skips the digit as well, or it would appear after the value.
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

TLanguage::TLanguage(TLanguageHost host, QString directory, QObject* parent)
    : QObject(parent), host_(std::move(host)), directory_(std::move(directory))
{
    // The program's folder is known once the application object exists, so that must be created
    // first.
    if (directory_.isEmpty())
        directory_ = QCoreApplication::applicationDirPath();
    // Puts a default in place for the listed texts, so Text() can be used before a file is
    // applied.
    for (const TLanguageTextKey& entry : LanguageTextKeys())
        texts_[static_cast<std::size_t>(entry.text)] = fromView(entry.fallback);
}

TLanguage::~TLanguage() = default;

QStringList TLanguage::ListFiles(const QString& directory)
{
    const QDir dir(directory, QString::fromLatin1(kFilePattern), QDir::Unsorted, QDir::Files | QDir::Readable);
    QStringList files;
    for (const QString& name : dir.entryList())
        files << dir.filePath(name);
    return files;
}

QMenu* TLanguage::languageMenu() const
{
    // A menu given by the host wins over the lookup by name. The result may be null, and the
    // callers check for that.
    if (host_.languageMenu)
        return host_.languageMenu;
    return host_.window ? host_.window->findChild<QMenu*>(QStringLiteral("MenuLanguage")) : nullptr;
}

QWidget* TLanguage::screen() const
{
    if (host_.screen)
        return host_.screen;
    return host_.window ? host_.window->findChild<QWidget*>(QStringLiteral("MJWcrt1")) : nullptr;
}

bool TLanguage::ListLanguageFiles()
{
    // A repeated call starts afresh. Both lists grow together below, so the same index means the
    // same file in each.
    languageNames_.clear();
    languageFiles_.clear();
    mru_.Clear();
    for (const QString& path : ListFiles(directory_)) {
        const QString name = TLanguageFile::LanguageNameOf(path);
        if (name.isEmpty())
            continue;
        mru_.Add(name);
        languageNames_ << name;
        languageFiles_ << path;
    }
    fillMenu();
    const bool listed = !languageNames_.isEmpty();
    if (QMenu* menu = languageMenu())
        menu->menuAction()->setVisible(listed);
    return listed;
}

void TLanguage::fillMenu()
{
    QMenu* menu = languageMenu();
    if (!menu)
        return;
    menu->clear();
    const QStringList& items = mru_.Items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString name = items.at(i);
        QAction* action = menu->addAction(TLanguageMru::Caption(i, name));
        // The caption depends on the entry's position, so the bare name is kept as data for
        // checkCurrent to compare. Entries are tied to files by name, since the menu follows
        // `mru_` and not the order of the lists.
        action->setData(name);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, name] { TBXMRUListItem1Click(name); });
    }
    checkCurrent();
}

void TLanguage::checkCurrent()
{
    // Only the marks change: the entries stay, since one of them may be running this.
    QMenu* menu = languageMenu();
    if (!menu)
        return;
    // The path is built from the folder and the name just as ListFiles builds it, so the strings
    // can be compared directly. A file that is not in the list gives -1, and then no entry is
    // marked.
    const qsizetype current =
        currentFile_.isEmpty() ? -1 : languageFiles_.indexOf(QDir(directory_).filePath(currentFile_));
    const QString currentName = current >= 0 ? languageNames_.at(current) : QString();
    // The mark is set or removed on each entry, because a click on a checkable action has already
    // toggled its own.
    for (QAction* action : menu->actions())
        action->setChecked(current >= 0 && action->data().toString() == currentName);
}

void TLanguage::TBXMRUListItem1Click(const QString& languageName)
{
    const qsizetype index = languageNames_.indexOf(languageName);
    if (index >= 0)
        LoadLanguageFile(languageFiles_.at(index));
}

void TLanguage::LoadAtStartUp()
{
    const auto remembered = [this](const char* fallback) {
        if (!host_.settings)
            return QString::fromLatin1(fallback);
        return QString::fromStdString(host_.settings->ReadStr("SYS", "LANGUAGE", fallback));
    };
    // A file found here has its name stored, so the next line normally reads that name back. The
    // English default counts when nothing is stored yet: if the Japanese file is missing, this
    // call returns before storing anything and the second one tries the English file.
    LoadLanguageFile(remembered(kJapaneseFile));
    LoadLanguageFile(remembered(kEnglishFile));
}

void TLanguage::remember(const QString& fileName)
{
    if (!host_.settings)
        return;
    // A settings file that cannot be written must not undo a language already on screen, so the
    // exception ends here as an error text.
    try {
        host_.settings->WriteStr("SYS", "LANGUAGE", fileName.toStdString());
    } catch (const virelo::EIniGTError& e) {
        // An earlier error from opening or applying the file is kept, as it says more about what
        // went wrong.
        if (lastError_.isEmpty())
            lastError_ = QString::fromStdString(e.what());
    }
}

bool TLanguage::LoadLanguageFile(const QString& fileName)
{
    lastError_.clear();
    // Only the name counts: a remembered or chosen name never leads out of the folder.
    const QString name = QFileInfo(fileName).fileName();
    const QString path = QDir(directory_).filePath(name);
    // Leaving here keeps the stored name, the current file and the window as they were, and no
    // signal is emitted.
    if (name.isEmpty() || !QFileInfo(path).isFile()) {
        lastError_ = QStringLiteral("%1: not found").arg(path);
        return false;
    }
    TLanguageFile file;
    bool applied = false;
    if (!file.Open(path))
        lastError_ = QStringLiteral("%1: %2").arg(path, file.Error());
    else
        applied = ApplyFile(file, lastError_);
    // Runs whether or not applying succeeded. It comes after ApplyFile so that an error from there
    // is already recorded.
    remember(name);
    if (applied) {
        currentFile_ = name;
        checkCurrent();
        // The fonts changed, so the window is fitted even when remembering failed.
        if (host_.fitToScreen)
            host_.fitToScreen();
    }
    // False also when only storing the name failed, although the window then shows the new
    // language.
    const bool ok = applied && lastError_.isEmpty();
    // Comes last, so receivers already find the new texts and the new current file.
    emit LanguageApplied(name, ok);
    return ok;
}

QString TLanguage::CounterQuestion(qint64 counter) const
{
    // The replacement works on a copy, so the stored question keeps its "%d" for the next call.
    // "%d sent" with 42 gives "42 sent".
    return QString(transCountMessage_).replace(QStringLiteral("%d"), QString::number(counter));
}

bool TLanguage::ApplyFile(const TLanguageFile& file, QString& error)
{
    // The one failing step, checked before anything is changed. Bad or missing values further down
    // are replaced by defaults.
    if (!host_.window) {
        error = QStringLiteral("no window");
        return false;
    }
    const int languageId = within(file.ReadInt(kLangOptions, "LanguageID", kDefaultLanguageID), 0, kMaxCharset,
                                  kDefaultLanguageID);
    const QString fontName = orDefault(file.ReadText(kLangOptions, "FontName", kDefaultFontName), kDefaultFontName);
    const int fontSize = within(file.ReadInt(kLangOptions, "FontSize", kDefaultFontSize), kMinFontSize,
                                kMaxFontSize, kDefaultFontSize);
    // Set before the screen's font: child widgets without a font of their own inherit this one,
    // and the screen then gets its own.
    host_.window->setFont(LanguageUiFont(fontName, languageId, fontSize));

    const int charset = within(file.ReadInt(kTerminalFont, "Charset", kDefaultTerminalCharset), 0, kMaxCharset,
                               kDefaultTerminalCharset);
    const QString screenName =
        orDefault(file.ReadText(kTerminalFont, "Name", kDefaultTerminalName), kDefaultTerminalName);
    if (QWidget* target = screen()) {
        QFont font = LanguageScreenFont(screenName, charset);
        const QFont current = target->font();
        // The new face takes over the size the screen has now. A QFont is sized either in points
        // or in pixels, and the unit not in use reads as -1, so both are tried.
        if (current.pointSizeF() > 0)
            font.setPointSizeF(current.pointSizeF());
        else if (current.pixelSize() > 0)
            font.setPixelSize(current.pixelSize());
        target->setFont(font);
    }

    for (const TLanguageKey& entry : LanguageMenuKeys()) {
        QString text = file.ReadText(entry.section, entry.key, entry.fallback);
        // Where an entry names a preferred key and the file gives it a value, that text wins over
        // the ordinary key.
        if (!entry.preferredKey.empty() && file.Has(entry.section, entry.preferredKey))
            text = file.ReadText(entry.section, entry.preferredKey, entry.fallback);
        setOn(host_.window, entry.first, text);
        setOn(host_.window, entry.second, text);
        // Only captions are kept for the two getters. A hint entry for the same action must not
        // overwrite them.
        if (entry.first.property == TLanguageProperty::lpCaption) {
            if (entry.first.objectName == "ActionExecScript")
                execScriptCaption_ = text;
            else if (entry.first.objectName == "ActionTransmitCount")
                transmitCountCaption_ = text;
        }
    }

    // Each text is set again, with its default where the key is missing, so nothing of the
    // previous language remains.
    for (const TLanguageTextKey& entry : LanguageTextKeys())
        texts_[static_cast<std::size_t>(entry.text)] = file.ReadText(entry.section, entry.key, entry.fallback);

    transCountMessage_ = ExpandLineBreaks(file.ReadMessage(kDialog, kTransCountMessage, kTransCountMessageDefault));
    return true;
}

} // namespace brisel
