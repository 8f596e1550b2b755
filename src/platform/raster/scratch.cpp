#include "platform/raster/scratch.h"

#include <pthread.h>

#include <cstdlib>
#include <new>
#include <type_traits>

namespace t4::platform::raster {

namespace {

constexpr int COUNT = static_cast<int>(Scratch::Count);

struct Buffers {
  void* data[COUNT] = {};
  size_t bytes[COUNT] = {};
};
static_assert(std::is_trivially_destructible_v<Buffers>, "a destructor would be registered at the first use");
thread_local Buffers t_buffers;

void FreeBuffers(void* buffers) {
  Buffers& b = *static_cast<Buffers*>(buffers);
  for (int i = 0; i < COUNT; ++i) {
    std::free(b.data[i]);
    b.data[i] = nullptr;
    b.bytes[i] = 0;
  }
}

// The key whose destructor gives a thread's buffers back; made once, allocating nothing.
struct EndKey {
  pthread_key_t key{};
  bool made = pthread_key_create(&key, FreeBuffers) == 0;
};

}  // namespace

void* ScratchBuffer(Scratch which, size_t bytes) {
  Buffers& b = t_buffers;
  const int i = static_cast<int>(which);
  if (b.data[i] && b.bytes[i] >= bytes) return b.data[i];
  static const EndKey end;
  // Made known first: a buffer had and never given back would outlive the thread. A key of the
  // first few needs no memory for that; a later one may, and fails as any allocation here does.
  // Without a key (the system had none left, which is no want of memory) the buffers still serve;
  // they are only not given back when the thread ends.
  if (end.made && pthread_getspecific(end.key) != &b && pthread_setspecific(end.key, &b) != 0) throw std::bad_alloc();
  void* grown = std::malloc(bytes > 0 ? bytes : 1);
  if (!grown) throw std::bad_alloc();
  std::free(b.data[i]);
  b.data[i] = grown;
  b.bytes[i] = bytes;
  return grown;
}

}  // namespace t4::platform::raster
