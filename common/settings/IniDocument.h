#pragma once
// An INI file held line by line with the Windows private-profile reading rules. A change
// touches only its own line, so comments, order, unknown lines, line ends and a UTF-8
// byte-order mark all survive a rewrite.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace virelo {

class IniDocument {
public:
    // Any bytes parse: lines that are neither sections, keys nor comments are kept and skipped.
    static IniDocument parse(std::string_view bytes);
    std::string serialize() const;

    // The first matching key's value with the blanks around it dropped and one enclosing pair
    // of double or single quotes removed; nullopt when the key is missing.
    // Section and key names compare without regard to (ASCII) case.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Key names of the section in file order, each name once, as spelt in the file.
    std::vector<std::string> keys(std::string_view section) const;

    // Replaces the key's value in its own line, or appends the key to the end of its section,
    // or appends a new section to the end of the file. Throws EIniGTWriteError for names or
    // values that would not read back as the same line (line breaks, "=" in a key, "]" in a
    // section name). Returns false when the text did not change.
    bool set(std::string_view section, std::string_view key, std::string_view value);
    // Removes every block of the section, header included. Returns false when there was none.
    bool eraseSection(std::string_view section);

private:
    enum class Kind { Blank,
                      Comment,
                      Section,
                      Key,
                      Other };
    struct Line {
        std::string text; // without its line end
        std::string eol;  // "\n", "\r\n", or "" on an unterminated last line
        Kind kind = Kind::Other;
        std::string name;    // section or key name, blanks trimmed
        size_t valuePos = 0; // key lines: where the value starts
    };
    static Line makeLine(std::string text, std::string eol);
    // Calls visit(index) for each line inside blocks of the section (headers excluded).
    template <typename Visit>
    void forEachInSection(std::string_view section, Visit visit) const;
    size_t findKey(std::string_view section, std::string_view key) const;
    void terminateLastLine();

    bool bom_ = false;
    std::string eol_ = "\n";
    std::vector<Line> lines_;
};

} // namespace virelo
