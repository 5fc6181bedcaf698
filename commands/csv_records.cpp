// Records of a CSV text, one pass over it.
#include "csv_records.h"

namespace {

// The three bytes startOf passes over when the text begins with them.
const char *const BOM = "\xEF\xBB\xBF";

bool blank(char c) { return c == ' ' || c == '\t'; }

bool lineEndChar(char c) { return c == '\n' || c == '\r'; }

// A cursor over text for one pass: at is the next byte, and line is its line from 1, raised only
// by takeLineEnd, so line ends inside quoted fields count too.
struct Scan {
    const std::string &text;
    char separator;
    size_t at;
    int line;

    bool done() const { return at >= text.size(); }
    char here() const { return text[at]; }

    // Takes a line end where there is one: LF, CR LF or CR.
    bool takeLineEnd() {
        if (done() || !lineEndChar(here())) return false;
        // CR LF counts as one line end; a lone CR counts alone.
        if (here() == '\r' && at + 1 < text.size() && text[at + 1] == '\n') at++;
        at++;
        line++;
        return true;
    }

    void skipBlanks() {
        while (!done() && blank(here())) at++;
    }

    // True when the line from here holds nothing but blanks, or a comment.
    bool skippableLine() const {
        // Looks ahead without moving at; it is asked only at a record's start, so a '#' after a
        // separator is data.
        size_t i = at;
        while (i < text.size() && blank(text[i])) i++;
        return i >= text.size() || lineEndChar(text[i]) || text[i] == '#';
    }

    void skipLine() {
        while (!done() && !lineEndChar(here())) at++;
        takeLineEnd();
    }

    bool fieldEnds() const { return done() || here() == separator || lineEndChar(here()); }
};

size_t startOf(const std::string &text) { return text.compare(0, 3, BOM) == 0 ? 3 : 0; }

// A quoted field, from just past its opening quote to its end.
std::string quotedField(Scan &s, std::string *field, int *errorLine) {
    // An unclosed quote is reported on the line it opened on.
    const int opened = s.line;
    for (;;) {
        if (s.done()) {
            *errorLine = opened;
            return "a quote opened here is not closed";
        }
        if (s.here() == '"') {
            s.at++;
            // A doubled quote is one quote in the field: "a""b" gives a"b.
            if (!s.done() && s.here() == '"') {
                field->push_back('"');
                s.at++;
                continue;
            }
            // Only blanks may follow the closing quote before the separator or line end; "ab" x is
            // an error.
            s.skipBlanks();
            if (s.fieldEnds()) return "";
            *errorLine = s.line;
            return "text after the closing quote of a field";
        }
        if (s.takeLineEnd()) {
            field->push_back('\n');
            continue;
        }
        field->push_back(s.here());
        s.at++;
    }
}

void plainField(Scan &s, std::string *field) {
    size_t start = s.at;
    while (!s.fieldEnds()) s.at++;
    size_t end = s.at;
    while (end > start && blank(s.text[end - 1])) end--;
    field->assign(s.text, start, end - start);
}

// One record from the start of a line that is not passed over.
std::string record(Scan &s, CsvRecord *out, int *errorLine) {
    out->line = s.line;
    out->fields.clear();
    for (;;) {
        // Each separator opens a field, so "a," gives two fields, the second empty.
        out->fields.emplace_back();
        std::string &field = out->fields.back();
        s.skipBlanks();
        if (!s.done() && s.here() == '"') {
            s.at++;
            std::string wrong = quotedField(s, &field, errorLine);
            if (!wrong.empty()) return wrong;
        } else {
            plainField(s, &field);
        }
        if (!s.done() && s.here() == s.separator) {
            s.at++;
            continue;
        }
        s.takeLineEnd();
        return "";
    }
}

} // namespace

char csvSeparator(const std::string &text) {
    Scan s{text, ',', startOf(text), 1};
    while (!s.done() && s.skippableLine()) s.skipLine();
    int commas = 0, semicolons = 0;
    bool inQuotes = false;
    // Counts only in the first record that is not blank or a comment, and only outside quotes:
    // "x,y";a holds no comma outside quotes and one semicolon, so the separator is ';'.
    for (; !s.done() && (inQuotes || !lineEndChar(s.here())); s.at++) {
        char c = s.here();
        if (c == '"') inQuotes = !inQuotes;
        else if (!inQuotes && c == ',') commas++;
        else if (!inQuotes && c == ';') semicolons++;
    }
    return commas == 0 && semicolons > 0 ? ';' : ',';
}

std::string splitCsv(const std::string &text, char separator, std::vector<CsvRecord> *records,
                     int *errorLine) {
    // On an error, records keeps what was read so far; only an empty return means it is whole.
    records->clear();
    Scan s{text, separator, startOf(text), 1};
    while (!s.done()) {
        if (s.skippableLine()) {
            s.skipLine();
            continue;
        }
        records->emplace_back();
        std::string wrong = record(s, &records->back(), errorLine);
        if (!wrong.empty()) return wrong;
    }
    return "";
}

int firstBinaryLine(const std::string &text, unsigned char *byte) {
    int line = 1;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = (unsigned char)text[i];
        // Line ends count as Scan counts them, so this line number matches splitCsv's.
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) line++;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            *byte = c;
            return line;
        }
    }
    return 0;
}
