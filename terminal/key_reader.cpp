/*
 * Turns a byte source into whole keys. takeByte holds each byte, or drops the rest of an overlong
 * sequence while draining. decodeKey turns the held bytes into codes, and pollKeyFrom parks at
 * most one decoded key in readyFirst/readySecond until takeReadyKey hands it out. pollKeyFrom
 * never waits: it reports how long the caller may wait for the rest of a sequence. readKeyFrom
 * does that wait through nextByte and sets quietOver when it ends without a byte, so the next poll
 * decodes what is held as complete.
 */
#include "key_reader.h"

#include <cstring>

KeyReader keyReaderOn(int (*nextByte)(void *context, int timeoutMs), void *context,
                      long long (*clockMs)(void)) {
    KeyReader reader;
    reader.clockMs = clockMs;
    reader.nextByte = nextByte;
    reader.context = context;
    reader.heldLen = 0;
    reader.draining = false;
    reader.lastByteMs = 0;
    reader.quietOver = false;
    reader.readyFirst = -1;
    reader.readySecond = -1;
    return reader;
}

namespace {

// A byte into the reader; while an overlong sequence drains, its parameter
// bytes and its final byte go.
void takeByte(KeyReader &reader, int b) {
    // Every byte restarts the wait for the rest of a sequence; without a clock the stamp stays 0
    // and only quietOver can end the wait.
    reader.lastByteMs = reader.clockMs != nullptr ? reader.clockMs() : 0;
    reader.quietOver = false;
    // While draining, parameter bytes 0x20..0x3F are dropped; the first other byte ends draining
    // and is dropped too if it is a final byte 0x40..0x7E, else it is held as the start of a new
    // key.
    if (reader.draining) {
        if (b >= 0x20 && b <= 0x3F) return;
        reader.draining = false;
        if (b >= 0x40 && b <= 0x7E) return;
    }
    // heldLen is below KEY_SEQ_MAX here, because a full buffer is always decoded as complete, and
    // so shortened, before another byte is taken.
    reader.held[reader.heldLen++] = (unsigned char)b;
}

// How much longer to wait for the rest of a sequence; 0 when the wait is over.
int quietLeft(const KeyReader &reader, bool flush) {
    // Example: ESC came at 1000 ms and it is now 1025 ms, so 15 ms are left; a clock that went
    // backwards counts as the wait being over.
    if (flush || reader.quietOver) return 0;
    if (reader.clockMs == nullptr) return ESC_WAIT_MS;
    long long quiet = reader.clockMs() - reader.lastByteMs;
    return quiet >= ESC_WAIT_MS || quiet < 0 ? 0 : (int)(ESC_WAIT_MS - quiet);
}

} // namespace

KeyPoll pollKeyFrom(KeyReader &reader, int *waitMs, bool flush) {
    *waitMs = -1;
    for (;;) {
        // A key not yet taken stops further decoding, so at most one key is ever ready.
        if (reader.readyFirst >= 0) return KEY_READY;
        if (reader.heldLen == 0) {
            // A timeout of 0 takes only a byte already there; this function never blocks.
            int b = reader.nextByte(reader.context, 0);
            if (b == BYTE_END) return KEY_ENDED;
            if (b >= 0) {
                takeByte(reader, b);
                continue;
            }
            // With nothing held but still draining, the caller may wait out the quiet time for
            // more of the sequence; after that, draining ends so later bytes start a new key.
            if (reader.draining) {
                int left = quietLeft(reader, flush);
                if (left > 0) {
                    *waitMs = left;
                    return KEY_WAIT;
                }
                reader.draining = false;
            }
            return KEY_WAIT;
        }
        // Forcing complete on a full buffer makes the decoder consume at least one byte.
        KeyDecode d = decodeKey(reader.held, reader.heldLen, reader.heldLen == KEY_SEQ_MAX);
        if (d.consumed == 0) {
            // After a wait that ended without a byte, what comes next is the
            // next key's.
            int b = reader.quietOver ? BYTE_END : reader.nextByte(reader.context, 0);
            if (b >= 0) {
                takeByte(reader, b);
                continue;
            }
            // BYTE_END, or a quiet time already over, falls through to a complete decode, e.g. a
            // lone held ESC becomes the ESC key.
            if (b == BYTE_TIMEOUT) {
                int left = quietLeft(reader, flush);
                if (left > 0) {
                    *waitMs = left;
                    return KEY_WAIT;
                }
            }
            d = decodeKey(reader.held, reader.heldLen, true);
        }
        memmove(reader.held, reader.held + d.consumed, reader.heldLen - d.consumed);
        reader.heldLen -= d.consumed;
        // d.cut starts draining the rest of an overlong sequence.
        reader.draining = d.cut;
        // A first code of -1 means the bytes named no key and were passed over; the loop goes on
        // with what remains.
        if (d.first >= 0) {
            reader.readyFirst = d.first;
            reader.readySecond = d.second;
        }
    }
}

// Clearing both codes lets the next poll decode again.
int takeReadyKey(KeyReader &reader, int *second) {
    int first = reader.readyFirst;
    *second = first >= 0 ? reader.readySecond : -1;
    reader.readyFirst = -1;
    reader.readySecond = -1;
    return first;
}

int readKeyFrom(KeyReader &reader, int *second) {
    *second = -1;
    for (;;) {
        int waitMs;
        KeyPoll poll = pollKeyFrom(reader, &waitMs);
        if (poll == KEY_READY) return takeReadyKey(reader, second);
        if (poll == KEY_ENDED) return -1;
        int b = reader.nextByte(reader.context, waitMs);
        if (b >= 0) {
            takeByte(reader, b);
        } else if (b == BYTE_TIMEOUT) {
            // The timed wait ended without a byte, so the next poll treats the held bytes as
            // complete.
            reader.quietOver = true;
        } else if (reader.heldLen == 0) {
            return -1;
        } else {
            reader.quietOver = true; // input ended: what is held is all there is
        }
    }
}

namespace {

int nextFromReader(void *context, int *second) {
    return readKeyFrom(*static_cast<KeyReader *>(context), second);
}

} // namespace

// The KeySource points at reader itself, so reader must outlive it.
KeySource keysOf(KeyReader &reader) { return KeySource{nextFromReader, &reader}; }
