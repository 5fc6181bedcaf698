// What a command gives back. Data go to standard output: text, CSV, or with
// --json exactly one JSON document, also on failure. Messages go to standard
// error, one line each, starting "lanflash: ".
#ifndef LANFLASH_REPLY_H
#define LANFLASH_REPLY_H

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

class Reply {
  public:
    Reply(FILE *data, bool json) : data_(data), json_(json) {}

    bool json() const { return json_; }
    void setJson(bool json) { json_ = json; }

    // The JSON document's fields; "status" and "error" are added at the end.
    nlohmann::ordered_json &document() { return document_; }

    // Text data for standard output (none with --json).
    void text(const std::string &text);

    // One message line on standard error.
    void message(const std::string &line) const;

    // A failure: its message on standard error and, with --json, the error
    // object {"status", "message"[, "code"]}. Returns status.
    int fail(int status, const std::string &message);
    int failWithCode(int status, const std::string &message, int code);

    // Ends the reply: with --json writes the document with its "status".
    // Returns status.
    int finish(int status);

    // An interrupt came during a device write and the process ends by its
    // signal once the write is safe: with --json the document goes out now,
    // with "status" null and "interrupted" true.
    void finishInterrupted();

  private:
    void writeDocument(const nlohmann::ordered_json &status);

    FILE *data_;
    bool json_;
    bool finished_ = false;
    nlohmann::ordered_json document_ = nlohmann::ordered_json::object();
    nlohmann::ordered_json error_;
};

#endif
