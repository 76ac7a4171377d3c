// Benchmark driver, loaded with ctypes: calls one capsule's callback many
// times from native code, the way a filtering library's inner loop does, and
// returns the mean nanoseconds per call (or -1 if a call did not succeed).
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using line_filter = int (*)(double *, std::int64_t, double *, std::int64_t, void *);
using footprint_filter = int (*)(double *, std::int64_t, double *, void *);
using coordinate_map = int (*)(std::int64_t *, double *, int, std::int64_t, void *);

// Values that vary from call to call, so that no call repeats the last one.
std::vector<double> sample_values(std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Example: i = 0 gives 1/3 and i = 97 gives 0.01, since the 0.1 steps restart every 97
        // elements while the fraction keeps shrinking.
        v[i] = 0.1 * static_cast<double>(i % 97) + 1.0 / static_cast<double>(i + 3);
    }
    return v;
}

template <typename Body>
double ns_per_call(std::int64_t calls, Body body) {
    const auto start = std::chrono::steady_clock::now();
    int ok = 1;
    for (std::int64_t k = 0; k < calls; ++k) {
        // A call returning 0 clears ok for every later step, so one failed call turns the whole
        // run into -1.
        ok &= body(k);
    }
    // The timed span also holds the loop and lambda overhead, which is spent the same way in every
    // driver.
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return ok == 1 ? spent.count() / static_cast<double>(calls) : -1.0;
}

// Starting offsets cycle through 0..4095, and each input vector is sized window plus the longest
// read, so any start stays in bounds.
constexpr std::int64_t window = 4096;

}  // namespace

extern "C" double time_line_filter(void *fn, void *data, std::int64_t size, std::int64_t points,
                                   std::int64_t calls) {
    const auto f = reinterpret_cast<line_filter>(fn);
    std::vector<double> in = sample_values(static_cast<std::size_t>(window + points + size));
    std::vector<double> out(static_cast<std::size_t>(points));
    // This is the shortest line the moving average accepts: points = 10 and size = 3 give 12
    // values, read from at most index 4095 + 11.
    const std::int64_t in_len = points + size - 1;
    return ns_per_call(calls, [&](std::int64_t k) {
        return f(in.data() + k % window, in_len, out.data(), points, data);
    });
}

extern "C" double time_footprint_filter(void *fn, void *data, std::int64_t values, std::int64_t calls) {
    const auto f = reinterpret_cast<footprint_filter>(fn);
    std::vector<double> in = sample_values(static_cast<std::size_t>(window + values));
    // Each result is stored to a volatile so that reading it is observable and cannot be optimised
    // away.
    volatile double sink = 0.0;
    return ns_per_call(calls, [&](std::int64_t k) {
        double result;
        const int ok = f(in.data() + k % window, values, &result, data);
        sink = result;
        return ok;
    });
}

extern "C" double time_coordinate_map(void *fn, void *data, std::int64_t rank, std::int64_t calls) {
    const auto f = reinterpret_cast<coordinate_map>(fn);
    std::vector<std::int64_t> out(static_cast<std::size_t>(rank));
    std::vector<double> in(static_cast<std::size_t>(rank));
    volatile double sink = 0.0;
    return ns_per_call(calls, [&](std::int64_t k) {
        for (std::int64_t d = 0; d < rank; ++d) {
            // Coordinates shift with k so successive calls get different input.
            out[static_cast<std::size_t>(d)] = k + d;
        }
        // The same rank is passed both as the int output rank and as the 64-bit input rank.
        const int ok = f(out.data(), in.data(), static_cast<int>(rank), rank, data);
        sink = in[0];
        return ok;
    });
}
