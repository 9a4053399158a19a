/*
 * Opens a format's shared library with dlopen and looks up its functions with dlsym. Either
 * failure throws vcl::EInvalidGraphic, whose message names the format, the library and the reason.
 */
#include "imaging/io/CodecLibrary.h"

#include "platform/vcl/Exceptions.h"

#include <dlfcn.h>

#include <string>

namespace imaging {

namespace {

[[noreturn]] void CodecLibraryFailed(const char* format, const char* soname, const std::string& reason) {
    throw vcl::EInvalidGraphic(std::string(format) + " images cannot be read or written: " + soname +
                               " is not available (" + reason + ")");
}

std::string CodecLibraryError() {
    // dlerror returns null when no error is recorded, and the message then says "unknown error".
    const char* error = dlerror();
    return error ? error : "unknown error";
}

} // namespace

TCodecLibrary::TCodecLibrary(const char* format, const char* soname)
    : FFormat(format), FSoname(soname), FHandle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (!FHandle)
        CodecLibraryFailed(format, soname, CodecLibraryError());
}

void* TCodecLibrary::Function(const char* name) const {
    void* function = dlsym(FHandle, name);
    if (!function)
        CodecLibraryFailed(FFormat, FSoname, std::string("no function ") + name);
    return function;
}

} // namespace imaging
