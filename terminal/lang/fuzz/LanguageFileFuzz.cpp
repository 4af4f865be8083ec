// Fuzz target: a language file of any bytes (UTF-8, UTF-16 with a byte-order mark, Shift-JIS
// or none of them) is read as the window reads it: every caption within its length and free of
// control characters, every number read without a fault.
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "lang/LanguageFile.h"
#include "lang/LanguageKeys.h"

namespace {

using namespace brisel;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckCaption(const QString& text, qsizetype limit)
{
    Check(text.size() <= limit);
    for (QChar c : text)
        Check(c.unicode() >= 0x20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fuzz.brisel_lng"));
    {
        std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    (void)TLanguageFile::LanguageNameOf(path);
    TLanguageFile file;
    if (!file.Open(path))
        return 0;
    for (const TLanguageKey& entry : LanguageMenuKeys()) {
        CheckCaption(file.ReadText(kMenu, entry.key, entry.fallback), TLanguageFile::kMaxCaptionLength);
        if (!entry.preferredKey.empty() && file.Has(kMenu, entry.preferredKey))
            CheckCaption(file.ReadText(kMenu, entry.preferredKey, entry.fallback), TLanguageFile::kMaxCaptionLength);
    }
    CheckCaption(file.ReadText(kLangOptions, "FontName", kDefaultFontName), TLanguageFile::kMaxCaptionLength);
    CheckCaption(file.ReadText(kTerminalFont, "Name", kDefaultTerminalName), TLanguageFile::kMaxCaptionLength);
    (void)file.ReadInt(kLangOptions, "LanguageID", kDefaultLanguageID);
    (void)file.ReadInt(kLangOptions, "FontSize", kDefaultFontSize);
    (void)file.ReadInt(kTerminalFont, "Charset", kDefaultTerminalCharset);
    const QString message = file.ReadMessage(kDialog, kTransCountMessage, kTransCountMessageDefault);
    Check(message.size() <= TLanguageFile::kMaxMessageLength);
    (void)ExpandLineBreaks(message);
    return 0;
}
