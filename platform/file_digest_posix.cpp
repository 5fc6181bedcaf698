// A file's SHA-256 through OpenSSL's libcrypto (EVP).
#include "file_digest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <vector>

namespace {

const size_t CHUNK = 64 * 1024;

void toHex(const unsigned char *digest, unsigned length, char hex[65]) {
    const char *digits = "0123456789abcdef";
    for (unsigned i = 0; i < length && i < 32; i++) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 15];
    }
    hex[64] = '\0';
}

// Feeds the whole file into context; false when a read failed.
bool feed(FILE *file, EVP_MD_CTX *context, long long *size) {
    std::vector<unsigned char> buffer(CHUNK);
    *size = 0;
    for (;;) {
        size_t n = fread(buffer.data(), 1, buffer.size(), file);
        if (n > 0 && EVP_DigestUpdate(context, buffer.data(), n) != 1) return false;
        *size += (long long)n;
        if (n < buffer.size()) return ferror(file) == 0;
    }
}

} // namespace

bool fileSha256(const char *path, char hex[65], long long *size) {
    FILE *file = fopen(path, "rb");
    if (file == nullptr) return false;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    bool ok = context != nullptr && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1 &&
              feed(file, context, size) && EVP_DigestFinal_ex(context, digest, &length) == 1 &&
              length == 32;
    EVP_MD_CTX_free(context);
    fclose(file);
    if (ok) toHex(digest, length, hex);
    return ok;
}
