// Records of a CSV text (RFC 4180): fields split at the separator, quoted
// fields with separators, doubled quotes and line ends inside them. A UTF-8
// byte order mark at the start, blank lines and lines whose first character
// other than blanks is '#' are passed over. Line ends are LF, CR LF or a
// lone CR.
#ifndef LANFLASH_CSV_RECORDS_H
#define LANFLASH_CSV_RECORDS_H

#include <string>
#include <vector>

struct CsvRecord {
    int line = 0; // the line the record starts on, from 1
    std::vector<std::string> fields;
};

// The separator of text: ';' when its first record holds semicolons and no
// comma outside quotes (as spreadsheets save CSV in many languages), else ','.
char csvSeparator(const std::string &text);

// Splits text into records. Fields that are not quoted lose the blanks and
// tabs around them; quoted ones keep everything between their quotes, a
// line end inside them as "\n". Empty string when it worked, else what is
// wrong, and *errorLine the line it is on.
std::string splitCsv(const std::string &text, char separator, std::vector<CsvRecord> *records,
                     int *errorLine);

// The line of the first byte that no text file holds: NUL, or a control
// character other than tab, LF and CR. 0 when there is none; *byte gets it.
int firstBinaryLine(const std::string &text, unsigned char *byte);

#endif
