/*
 * Offers thread-local slots over pthread keys, the key's own number serving as slot index; setting
 * and freeing answer 1 for success and 0 for failure.
 */
#include "filter/frame/thread_local_storage.h"

#include <pthread.h>

static_assert(sizeof(pthread_key_t) <= sizeof(uint32_t), "a key must fit in a slot index");

uint32_t TlsAlloc(TlsRelease releaseAtThreadExit) {
    pthread_key_t key;
    // At thread exit pthread calls releaseAtThreadExit only for non-null values.
    if (pthread_key_create(&key, releaseAtThreadExit) != 0) return TLS_OUT_OF_INDEXES;
    return static_cast<uint32_t>(key);
}

int32_t TlsSetValue(uint32_t slot, void* value) {
    return pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0 ? 1 : 0;
}

void* TlsGetValue(uint32_t slot) { return pthread_getspecific(static_cast<pthread_key_t>(slot)); }

int32_t TlsFree(uint32_t slot) { return pthread_key_delete(static_cast<pthread_key_t>(slot)) == 0 ? 1 : 0; }
