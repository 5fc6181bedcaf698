// What a command gives back.
#include "reply.h"
#include "json_text.h"

void Reply::text(const std::string &text) {
    // With --json all text is dropped, so the single JSON document stays alone on the data stream.
    if (!json_) fwrite(text.data(), 1, text.size(), data_);
}

void Reply::message(const std::string &line) const {
    std::string whole = "lanflash: " + line + "\n";
    fwrite(whole.data(), 1, whole.size(), stderr);
    fflush(stderr);
}

int Reply::fail(int status, const std::string &message) {
    this->message(message);
    // The line on standard error keeps the raw bytes; the JSON copy goes through utf8Text, so an
    // invalid byte becomes U+FFFD.
    error_ = {{"status", status}, {"message", utf8Text(message.data(), message.size())}};
    return status;
}

int Reply::failWithCode(int status, const std::string &message, int code) {
    fail(status, message);
    // Added after fail has replaced error_, so the code is not lost.
    error_["code"] = code;
    return status;
}

void Reply::writeDocument(const nlohmann::ordered_json &status) {
    // Only the first call writes: after finishInterrupted, a later finish writes nothing, and the
    // first status stands.
    if (finished_) return;
    finished_ = true;
    if (json_) {
        nlohmann::ordered_json whole = document_;
        whole["status"] = status;
        // Without a failure, "error" is written as null rather than left out.
        whole["error"] = error_.is_null() ? nlohmann::ordered_json(nullptr) : error_;
        std::string line = jsonLine(whole) + "\n";
        fwrite(line.data(), 1, line.size(), data_);
    }
    fflush(data_);
}

int Reply::finish(int status) {
    writeDocument(status);
    return status;
}

void Reply::finishInterrupted() {
    document_["interrupted"] = true;
    writeDocument(nullptr);
}
