#pragma once
// One language file opened for reading through the settings store (bare path, no fences).
// Files saved by Windows editors are taken as they come: UTF-16 with a byte-order mark and
// Shift-JIS text are read through a UTF-8 copy; anything else is read as it stands.
#include <QString>

#include <memory>
#include <string_view>

#include "settings/IniGT.h"

class QTemporaryDir;

namespace brisel {

class TLanguageFile {
public:
    // Language files are a few kilobytes; a bigger file is not one and is refused unread.
    static constexpr qint64 kMaxBytes = 1024 * 1024;
    // Longer texts would stretch menus and toolbars past the screen.
    static constexpr qsizetype kMaxCaptionLength = 200;
    static constexpr qsizetype kMaxMessageLength = 1000;

    TLanguageFile();
    ~TLanguageFile();
    TLanguageFile(const TLanguageFile&) = delete;
    TLanguageFile& operator=(const TLanguageFile&) = delete;

    // False when the file is missing, not a regular file, unreadable or too big (see Error()).
    bool Open(const QString& path);
    const QString& Error() const { return error_; }
    const QString& Path() const { return path_; }

    // A caption or hint: control characters dropped, cut at kMaxCaptionLength.
    QString ReadText(std::string_view section, std::string_view key, std::string_view fallback) const;
    // As ReadText, but keeps up to kMaxMessageLength characters.
    QString ReadMessage(std::string_view section, std::string_view key, std::string_view fallback) const;
    int ReadInt(std::string_view section, std::string_view key, int fallback) const;
    // True when the key is present with a non-empty value.
    bool Has(std::string_view section, std::string_view key) const;

    // `LanguageName` of LangOptions ("?" when missing); an empty result for a file that cannot be
    // opened, so it is not listed.
    static QString LanguageNameOf(const QString& path);

private:
    QString read(std::string_view section, std::string_view key, std::string_view fallback,
                 qsizetype limit) const;

    QString path_;
    QString error_;
    virelo::TIniGT ini_;
    std::unique_ptr<QTemporaryDir> converted_;
};

// Every "\n" (backslash, n) becomes a line feed.
QString ExpandLineBreaks(QString text);

} // namespace brisel
