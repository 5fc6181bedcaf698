// A file's SHA-256 through the system's BCrypt.
#include "file_digest.h"

#include <windows.h>

#include <bcrypt.h>
#include <cstdio>
#include <vector>

namespace {

// The file is read in 64 KiB pieces, so memory stays the same whatever the file's size.
const size_t CHUNK = 64 * 1024;

void toHex(const unsigned char digest[32], char hex[65]) {
    const char *digits = "0123456789abcdef";
    for (int i = 0; i < 32; i++) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 15];
    }
    hex[64] = '\0';
}

// Feeds the whole file into hash; false when a read failed.
bool feed(FILE *file, BCRYPT_HASH_HANDLE hash, long long *size) {
    std::vector<unsigned char> buffer(CHUNK);
    *size = 0;
    // A read shorter than the buffer ends the loop, at the end of the file or on an error, which
    // ferror tells apart. For example, a 100 KiB file is read as 65536 then 37376 bytes, giving a
    // size of 102400.
    for (;;) {
        size_t n = fread(buffer.data(), 1, buffer.size(), file);
        if (n > 0 && !BCRYPT_SUCCESS(BCryptHashData(hash, buffer.data(), (ULONG)n, 0))) return false;
        *size += (long long)n;
        if (n < buffer.size()) return ferror(file) == 0;
    }
}

} // namespace

bool fileSha256(const char *path, char hex[65], long long *size) {
    FILE *file = fopen(path, "rb");
    if (file == nullptr) return false;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    unsigned char digest[32];
    // The && chain stops at the first failure. The handles stay nullptr unless they were created,
    // so the cleanup below frees only what exists: the hash first, then the provider it came from.
    bool ok = BCRYPT_SUCCESS(
                  BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
              BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)) &&
              feed(file, hash, size) &&
              BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
    fclose(file);
    // hex is written only on success. On failure *size may hold a partial count.
    if (ok) toHex(digest, hex);
    return ok;
}
