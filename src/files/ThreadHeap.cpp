#include "ThreadHeap.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zv::files::heap {

namespace {

// Classes: 16 to 128 bytes in steps of 16, then four to each doubling up to
// LargestClass, so a block wastes at most a fifth of itself.
constexpr std::size_t SmallClasses = 8;
constexpr std::size_t ClassCount = SmallClasses + 4 * 8;
constexpr std::uint32_t BigClass = 0xffffffffu;

constexpr std::array<std::size_t, ClassCount> MakeSizes() {
    std::array<std::size_t, ClassCount> sizes{};
    for (std::size_t i = 0; i < SmallClasses; ++i) sizes[i] = 16 * (i + 1);
    for (std::size_t i = SmallClasses; i < ClassCount; ++i) {
        const std::size_t bit = 7 + (i - SmallClasses) / 4;
        sizes[i] = (std::size_t{1} << bit) + ((i - SmallClasses) % 4 + 1) * (std::size_t{1} << (bit - 2));
    }
    return sizes;
}
constexpr std::array<std::size_t, ClassCount> ClassSize = MakeSizes();
static_assert(ClassSize[ClassCount - 1] == LargestClass);

inline std::uint32_t ClassOf(std::size_t size) {
    if (size <= 128) return size == 0 ? 0 : static_cast<std::uint32_t>((size - 1) >> 4);
    const std::uint64_t m = size - 1;
    const int bit = 63 - __builtin_clzll(m);
    return static_cast<std::uint32_t>(SmallClasses + (bit - 7) * 4 + ((m >> (bit - 2)) & 3));
}

struct Node {
    Node* next;
};

struct Cache {
    std::array<Node*, ClassCount> lists{};
    std::size_t cached = 0;
    // Blocks of this cache freed on other threads.
    std::atomic<Node*> remote{nullptr};
    // Whether a thread owns the cache; a cache without one takes no blocks.
    std::atomic<bool> alive{false};
    Cache* nextIdle = nullptr;
};

struct alignas(16) Header {
    // A class block: the cache it belongs to. A big one: its size.
    union {
        Cache* owner;
        std::size_t bigSize;
    };
    std::uint32_t sizeClass;
    std::uint32_t tag;
};
static_assert(sizeof(Header) == 16);

// Tells this heap's headers from what lies before a block of the system heap.
inline std::uint32_t TagOf(const Header* header) {
    const auto address = reinterpret_cast<std::uintptr_t>(header);
    return static_cast<std::uint32_t>((address >> 4) ^ (address >> 36)) ^ 0x5a17c0deu;
}

inline Header* HeaderOf(const void* block) { return const_cast<Header*>(static_cast<const Header*>(block) - 1); }
inline bool Ours(const Header* header) { return header->tag == TagOf(header); }

// The cache of a thread past its end, and of one whose cache could not be
// made: never alive, so its blocks go straight to the system heap.
Cache noCache;

// Caches of ended threads, for the next threads to take over (the blocks
// they hand out may still be freed elsewhere, so a cache is never freed).
std::mutex idleLock;
Cache* idle = nullptr;

void ToSystem(Header* header) { std::free(header); }

// Keeps the block in its owner's lists, or hands it to the system heap when
// the cache is full. On the owner's thread only.
inline void Keep(Cache* cache, Header* header) {
    const std::size_t size = ClassSize[header->sizeClass];
    if (cache->cached + size > CacheBytes) {
        ToSystem(header);
        return;
    }
    Node* node = reinterpret_cast<Node*>(header + 1);
    node->next = cache->lists[header->sizeClass];
    cache->lists[header->sizeClass] = node;
    cache->cached += size;
}

void TakeRemote(Cache* cache) {
    Node* node = cache->remote.exchange(nullptr, std::memory_order_acquire);
    while (node != nullptr) {
        Node* next = node->next;
        Keep(cache, HeaderOf(node));
        node = next;
    }
}

void Empty(Cache* cache) {
    for (Node*& list : cache->lists) {
        while (list != nullptr) {
            Node* next = list->next;
            ToSystem(HeaderOf(list));
            list = next;
        }
    }
    cache->cached = 0;
    Node* node = cache->remote.exchange(nullptr, std::memory_order_acquire);
    while (node != nullptr) {
        Node* next = node->next;
        ToSystem(HeaderOf(node));
        node = next;
    }
}

Cache* TakeCache() {
    Cache* cache = nullptr;
    {
        std::lock_guard<std::mutex> hold(idleLock);
        if (idle != nullptr) {
            cache = idle;
            idle = cache->nextIdle;
        }
    }
    if (cache == nullptr) {
        void* place = std::malloc(sizeof(Cache));
        if (place == nullptr) return nullptr;
        cache = new (place) Cache;
    }
    cache->alive.store(true, std::memory_order_release);
    // What was handed back after the last owner left.
    TakeRemote(cache);
    return cache;
}

// The thread ends: its blocks go back to the system heap and the cache waits
// for another thread.
void Retire(Cache* cache) {
    if (cache == nullptr || cache == &noCache) return;
    cache->alive.store(false, std::memory_order_release);
    Empty(cache);
    std::lock_guard<std::mutex> hold(idleLock);
    cache->nextIdle = idle;
    idle = cache;
}

#ifdef _WIN32

void NTAPI RetireAtThreadEnd(void* cache);

struct Slots {
    DWORD tls = TlsAlloc();
    // Only for its callback at the thread's end.
    DWORD fls = FlsAlloc(&RetireAtThreadEnd);
};

Slots& TheSlots() {
    static Slots slots;
    return slots;
}

// Whether the process is ending: its other threads are ended as they stand,
// perhaps holding idleLock, which a thread's end must then not wait for.
bool ProcessEnding() {
    using Query = BOOLEAN(NTAPI*)();
    static const Query shutdownInProgress = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
    return shutdownInProgress != nullptr && shutdownInProgress();
}

void NTAPI RetireAtThreadEnd(void* cache) {
    // Whatever the rest of the thread's end allocates, the system heap serves.
    TlsSetValue(TheSlots().tls, &noCache);
    // At the process's end the blocks go with the process.
    if (ProcessEnding()) return;
    Retire(static_cast<Cache*>(cache));
}

Cache* NewThreadCache(const Slots& slots) {
    Cache* cache = TakeCache();
    if (cache == nullptr || slots.fls == FLS_OUT_OF_INDEXES) {
        Retire(cache);
        cache = &noCache;
    } else {
        FlsSetValue(slots.fls, cache);
    }
    TlsSetValue(slots.tls, cache);
    return cache;
}

inline Cache* ThreadCache() {
    const Slots& slots = TheSlots();
    if (slots.tls == TLS_OUT_OF_INDEXES) return &noCache;
    // TlsGetValue clears the thread's last error; callers of malloc do not
    // expect that.
    const DWORD error = GetLastError();
    auto* cache = static_cast<Cache*>(TlsGetValue(slots.tls));
    if (cache == nullptr) cache = NewThreadCache(slots);
    SetLastError(error);
    return cache;
}

#else

struct ThreadSlot {
    Cache* cache = nullptr;
    ~ThreadSlot() {
        Retire(cache);
        cache = &noCache;
    }
};
thread_local ThreadSlot slot;

inline Cache* ThreadCache() {
    if (slot.cache == nullptr) {
        slot.cache = TakeCache();
        if (slot.cache == nullptr) slot.cache = &noCache;
    }
    return slot.cache;
}

#endif

void* FromSystem(std::uint32_t sizeClass, Cache* owner) {
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + ClassSize[sizeClass]));
    if (header == nullptr) return nullptr;
    header->owner = owner;
    header->sizeClass = sizeClass;
    header->tag = TagOf(header);
    return header + 1;
}

void* Big(std::size_t size) {
    if (size > SIZE_MAX - sizeof(Header)) return nullptr;
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (header == nullptr) return nullptr;
    header->bigSize = size;
    header->sizeClass = BigClass;
    header->tag = TagOf(header);
    return header + 1;
}

}  // namespace

void* Allocate(std::size_t size) {
    if (size > LargestClass) return Big(size);
    const std::uint32_t sizeClass = ClassOf(size);
    Cache* cache = ThreadCache();
    Node* node = cache->lists[sizeClass];
    if (node == nullptr && cache->remote.load(std::memory_order_relaxed) != nullptr) {
        TakeRemote(cache);
        node = cache->lists[sizeClass];
    }
    if (node == nullptr) return FromSystem(sizeClass, cache);
    cache->lists[sizeClass] = node->next;
    cache->cached -= ClassSize[sizeClass];
    return node;
}

void Free(void* block) {
    if (block == nullptr) return;
    Header* header = HeaderOf(block);
    if (!Ours(header)) {
        std::free(block);
        return;
    }
    if (header->sizeClass == BigClass) {
        ToSystem(header);
        return;
    }
    Cache* owner = header->owner;
    Cache* cache = ThreadCache();
    if (owner == cache && cache != &noCache) {
        Keep(cache, header);
    } else if (owner->alive.load(std::memory_order_acquire)) {
        // Handed back to its owner. Should the owner end meanwhile, the block
        // waits in the list for the thread that takes the cache over.
        Node* node = static_cast<Node*>(block);
        Node* head = owner->remote.load(std::memory_order_relaxed);
        do {
            node->next = head;
        } while (!owner->remote.compare_exchange_weak(head, node, std::memory_order_release, std::memory_order_relaxed));
    } else {
        ToSystem(header);
    }
}

void* Reallocate(void* block, std::size_t size) {
    if (block == nullptr) return Allocate(size);
    Header* header = HeaderOf(block);
    if (!Ours(header)) return std::realloc(block, size);
    if (header->sizeClass == BigClass) {
        if (size > SIZE_MAX - sizeof(Header)) return nullptr;
        auto* moved = static_cast<Header*>(std::realloc(header, sizeof(Header) + size));
        if (moved == nullptr) return nullptr;
        moved->bigSize = size;
        moved->tag = TagOf(moved);
        return moved + 1;
    }
    const std::size_t usable = ClassSize[header->sizeClass];
    // Kept while it fits and is not more than twice what is asked.
    if (size <= usable && (size > usable / 2 || header->sizeClass == 0)) return block;
    void* moved = Allocate(size);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, size < usable ? size : usable);
    Free(block);
    return moved;
}

char* Duplicate(const char* text) {
    if (text == nullptr) return nullptr;
    const std::size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(Allocate(length));
    if (copy != nullptr) std::memcpy(copy, text, length);
    return copy;
}

std::size_t UsableSize(const void* block) {
    const Header* header = HeaderOf(block);
    return header->sizeClass == BigClass ? header->bigSize : ClassSize[header->sizeClass];
}

std::size_t CachedBytes() { return ThreadCache()->cached; }

}  // namespace zv::files::heap
