/*
 * Opens a language file for the settings store, converting its encoding first when needed. Open
 * checks the size, reads the bytes to detect the encoding, and points ini_ either at the file
 * itself or at a temporary UTF-8 copy. The reading methods then query ini_, with texts stripped of
 * control characters and cut to a limit. The copy belongs to the object and goes away with it or
 * at the next Open.
 */
#include "lang/LanguageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "lang/LanguageKeys.h"

namespace brisel {
namespace {

// The text of a file that is not UTF-8 as it stands, or a null string when it is (or when no
// decoding fits, e.g. binary data: that is read as it stands and gives defaults).
QString decodeForeign(const QByteArray& bytes)
{
    const auto decodeWith = [&bytes](QStringDecoder decoder) -> QString {
        // A decoder Qt cannot supply gives a null string, as does a decoding error, so the caller
        // falls back to reading the file as it stands.
        if (!decoder.isValid())
            return {};
        QString text = decoder.decode(bytes);
        return decoder.hasError() ? QString() : text;
    };
    // The byte-order marks are tested first: 0xFF and 0xFE never occur in UTF-8, so a UTF-16 file
    // would otherwise be tried as Shift-JIS.
    if (bytes.startsWith("\xFF\xFE"))
        return decodeWith(QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless));
    if (bytes.startsWith("\xFE\xFF"))
        return decodeWith(QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless));
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoding runs only when its result is taken.
    const QString asUtf8 = utf8.decode(bytes);
    // Plain ASCII passes here too. A byte such as 0x83, a Shift-JIS lead byte, cannot start a
    // UTF-8 character and so leads on to the next step.
    if (!utf8.hasError())
        return {};
    // Language files written on Japanese Windows.
    return decodeWith(QStringDecoder("Shift_JIS"));
}

QString sanitized(QString text, qsizetype limit)
{
    // Removal comes before the cut, so the limit counts only characters that are kept: 205
    // characters with 10 controls among them give 195, uncut.
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    if (text.size() > limit)
        text.truncate(limit);
    return text;
}

} // namespace

TLanguageFile::TLanguageFile()
{
    ini_.SetDefaultDir(virelo::TIniGTDefaultDir::ddNone);
    ini_.SetFence(virelo::TIniGTFence::fnNone);
}

TLanguageFile::~TLanguageFile() = default;

bool TLanguageFile::Open(const QString& path)
{
    // Each call starts afresh, so a failed Open does not leave the object naming the earlier file
    // or holding its copy.
    path_ = path;
    error_.clear();
    converted_.reset();
    ini_.SetFileName({});
    const QFileInfo info(path);
    if (!info.isFile()) {
        error_ = QStringLiteral("not found");
        return false;
    }
    if (info.size() > kMaxBytes) {
        error_ = QStringLiteral("larger than %1 bytes").arg(kMaxBytes);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = file.errorString();
        return false;
    }
    // Asks for one byte more than allowed, which reveals a file that grew after its size was
    // checked.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes) {
        error_ = QStringLiteral("larger than %1 bytes").arg(kMaxBytes);
        return false;
    }
    const QString foreign = decodeForeign(bytes);
    if (foreign.isNull()) {
        ini_.SetFileName(QFile::encodeName(path).toStdString());
        return true;
    }
    // The store reads UTF-8 files; a converted copy keeps its rules (sections, case, quotes).
    converted_ = std::make_unique<QTemporaryDir>();
    const QString copyPath = converted_->filePath(QStringLiteral("language.ini"));
    QFile copy(copyPath);
    if (!converted_->isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(foreign.toUtf8()) < 0) {
        error_ = QStringLiteral("cannot convert: %1").arg(copy.errorString());
        converted_.reset();
        return false;
    }
    // Closing flushes the text to disk before the store is given the path.
    copy.close();
    ini_.SetFileName(QFile::encodeName(copyPath).toStdString());
    return true;
}

QString TLanguageFile::read(std::string_view section, std::string_view key, std::string_view fallback,
                            qsizetype limit) const
{
    return sanitized(QString::fromStdString(ini_.ReadStr(section, key, fallback)), limit);
}

QString TLanguageFile::ReadText(std::string_view section, std::string_view key, std::string_view fallback) const
{
    return read(section, key, fallback, kMaxCaptionLength);
}

QString TLanguageFile::ReadMessage(std::string_view section, std::string_view key, std::string_view fallback) const
{
    return read(section, key, fallback, kMaxMessageLength);
}

// The number is not range-checked here; ApplyFile does that for the values it uses.
int TLanguageFile::ReadInt(std::string_view section, std::string_view key, int fallback) const
{
    return ini_.ReadInt(section, key, fallback);
}

bool TLanguageFile::Has(std::string_view section, std::string_view key) const
{
    return ini_.Check(section, key);
}

// Goes through the full Open, so a name in a Shift-JIS or UTF-16 file is decoded as well.
QString TLanguageFile::LanguageNameOf(const QString& path)
{
    TLanguageFile file;
    if (!file.Open(path))
        return {};
    return file.ReadText(kLangOptions, "LanguageName", kDefaultLanguageName);
}

QString ExpandLineBreaks(QString text)
{
    return text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

} // namespace brisel
