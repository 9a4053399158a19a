// Shared libraries that serve one image format each (libpng, OpenJPEG), opened when that format is first
// read or written rather than by every program at start: a tool that never meets the format does not pay
// for loading and relocating them.
#pragma once

namespace imaging {

// A format's library, opened once for the process and kept. The constructor throws vcl::EInvalidGraphic
// naming the format, the library and the loader's reason when it cannot be opened; Function throws the same
// way when the library lacks a function.
class TCodecLibrary {
public:
    TCodecLibrary(const char* format, const char* soname);
    void* Function(const char* name) const;

    template <typename T> void Bind(T& function, const char* name) const {
        function = reinterpret_cast<T>(Function(name));
    }

private:
    const char* FFormat;
    const char* FSoname;
    void* FHandle;
};

} // namespace imaging

// Declares the table TABLE of the functions CALLS(X) lists, each member named and typed as its function,
// and ACCESSOR(), which opens the library and binds the table on its first call (thread-safe) and returns
// it. A failed first call throws and leaves the next call to try again.
#define LOOMWICK_CODEC_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define LOOMWICK_CODEC_LIBRARY_BIND(name) library.Bind(calls.name, #name);
#define LOOMWICK_CODEC_LIBRARY(TABLE, ACCESSOR, format, soname, CALLS)                                       \
    struct TABLE {                                                                                           \
        CALLS(LOOMWICK_CODEC_LIBRARY_MEMBER)                                                                 \
    };                                                                                                       \
    const TABLE& ACCESSOR() {                                                                                \
        static const TABLE table = [] {                                                                      \
            const ::imaging::TCodecLibrary library(format, soname);                                          \
            TABLE calls;                                                                                     \
            CALLS(LOOMWICK_CODEC_LIBRARY_BIND)                                                               \
            return calls;                                                                                    \
        }();                                                                                                 \
        return table;                                                                                        \
    }
