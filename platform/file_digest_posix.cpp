// A file's SHA-256 through OpenSSL's libcrypto (EVP). libcrypto is opened
// with dlopen when the first digest is asked for: linked, its loading and
// relocation would cost every start of the tool, the menu's included, some
// 5 ms and 3 MiB. Only its header is needed to build.
#include "file_digest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <vector>

namespace {

const size_t CHUNK = 64 * 1024;

// The six functions of libcrypto that a digest takes.
struct Evp {
    EVP_MD_CTX *(*newContext)(void);
    void (*freeContext)(EVP_MD_CTX *);
    const EVP_MD *(*sha256)(void);
    int (*init)(EVP_MD_CTX *, const EVP_MD *, ENGINE *);
    int (*update)(EVP_MD_CTX *, const void *, size_t);
    int (*final)(EVP_MD_CTX *, unsigned char *, unsigned int *);
};

template <typename Function> bool bind(void *library, const char *name, Function *function) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

// Null when libcrypto cannot be had.
const Evp *evp() {
    static Evp functions;
    static bool bound = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void *library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) library = dlopen("libcrypto.so", RTLD_NOW | RTLD_LOCAL);
        bound = library != nullptr && bind(library, "EVP_MD_CTX_new", &functions.newContext) &&
                bind(library, "EVP_MD_CTX_free", &functions.freeContext) &&
                bind(library, "EVP_sha256", &functions.sha256) &&
                bind(library, "EVP_DigestInit_ex", &functions.init) &&
                bind(library, "EVP_DigestUpdate", &functions.update) &&
                bind(library, "EVP_DigestFinal_ex", &functions.final);
    });
    return bound ? &functions : nullptr;
}

void toHex(const unsigned char *digest, unsigned length, char hex[65]) {
    const char *digits = "0123456789abcdef";
    for (unsigned i = 0; i < length && i < 32; i++) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 15];
    }
    hex[64] = '\0';
}

// Feeds the whole file into context; false when a read failed.
bool feed(const Evp &e, FILE *file, EVP_MD_CTX *context, long long *size) {
    std::vector<unsigned char> buffer(CHUNK);
    *size = 0;
    for (;;) {
        size_t n = fread(buffer.data(), 1, buffer.size(), file);
        if (n > 0 && e.update(context, buffer.data(), n) != 1) return false;
        *size += (long long)n;
        if (n < buffer.size()) return ferror(file) == 0;
    }
}

} // namespace

bool fileSha256(const char *path, char hex[65], long long *size) {
    const Evp *e = evp();
    if (e == nullptr) return false;
    FILE *file = fopen(path, "rb");
    if (file == nullptr) return false;
    EVP_MD_CTX *context = e->newContext();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    bool ok = context != nullptr && e->init(context, e->sha256(), nullptr) == 1 &&
              feed(*e, file, context, size) && e->final(context, digest, &length) == 1 &&
              length == 32;
    if (context != nullptr) e->freeContext(context);
    fclose(file);
    if (ok) toHex(digest, length, hex);
    return ok;
}
