// An array mapped straight from the system, outside the malloc heap.
// cgraph orders named subgraphs by the address of their name, so memory a
// program took from the heap for one graph and gave back would show in the
// order the later graphs' subgraphs are written; arrays from here never do.
#pragma once

#include "program.h"

#include <algorithm>
#include <cstddef>
#include <sys/mman.h>
#include <type_traits>

// count zero-filled items of the trivially constructible T; running out of
// memory ends the program as any other allocation does (out_of_memory).
template <class T>
class mapped_array {
    static_assert(std::is_trivially_default_constructible_v<T>);

public:
    explicit mapped_array(size_t count) : bytes_(std::max<size_t>(count, 1) * sizeof(T)) {
        void *p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            out_of_memory();
        items_ = static_cast<T *>(p);
    }
    ~mapped_array() { munmap(items_, bytes_); }
    mapped_array(const mapped_array &) = delete;
    mapped_array &operator=(const mapped_array &) = delete;
    T *get() const { return items_; }
    T &operator[](size_t i) const { return items_[i]; }

private:
    size_t bytes_;
    T *items_;
};
