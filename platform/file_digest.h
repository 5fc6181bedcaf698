// The SHA-256 of a file, from the platform's crypto library: OpenSSL's
// libcrypto on POSIX, BCrypt on Windows.
#ifndef LANFLASH_FILE_DIGEST_H
#define LANFLASH_FILE_DIGEST_H

// Writes the file's SHA-256 as 64 lower-case hex digits and a NUL into
// hex (at least 65 bytes) and its size into *size. False when the file
// cannot be read or hashed.
bool fileSha256(const char *path, char hex[65], long long *size);

#endif
