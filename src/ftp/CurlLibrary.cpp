// libcurl, loaded when the first FTP session opens rather than when the program
// starts. The FTP client is the only part of the program that needs libcurl,
// and libcurl brings two dozen libraries of its own (TLS, Kerberos, LDAP, SSH,
// ...): loading them at start would make every start wait for a connection the
// user may never open. The functions the FTP client calls are defined here, as
// libcurl declares them, and pass each call on to libcurl once it is loaded; a
// libcurl that cannot be loaded makes curl_global_init() fail, which the FTP
// client reports as a client library that cannot be started.
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>

namespace {

/// libcurl's shared library, as Debian's libcurl4 package installs it.
constexpr const char* kLibrary = "libcurl.so.4";

void* Library()
{
    static void* const library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    return library;
}

template <typename Function> Function Resolve(const char* name)
{
    void* const library = Library();
    return library != nullptr ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

// One function of libcurl's, found on its first use.
#define PATCHWELL_CURL_FUNCTION(name, type) static const auto real = Resolve<type>(#name)

} // namespace

extern "C" {

CURLcode curl_global_init(long flags)
{
    PATCHWELL_CURL_FUNCTION(curl_global_init, CURLcode(*)(long));
    return real != nullptr ? real(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init()
{
    PATCHWELL_CURL_FUNCTION(curl_easy_init, CURL * (*)());
    return real != nullptr ? real() : nullptr;
}

// Every option's value is one argument of pointer size (a long, a curl_off_t, a
// pointer or a function pointer), passed on as it came. The names are in
// brackets because libcurl's header may define them as type-checking macros.
CURLcode(curl_easy_setopt)(CURL* handle, CURLoption option, ...)
{
    PATCHWELL_CURL_FUNCTION(curl_easy_setopt, CURLcode(*)(CURL*, CURLoption, ...));
    va_list arguments;
    va_start(arguments, option);
    void* const value = va_arg(arguments, void*);
    va_end(arguments);
    return real != nullptr ? real(handle, option, value) : CURLE_FAILED_INIT;
}

CURLcode(curl_easy_getinfo)(CURL* handle, CURLINFO info, ...)
{
    PATCHWELL_CURL_FUNCTION(curl_easy_getinfo, CURLcode(*)(CURL*, CURLINFO, ...));
    va_list arguments;
    va_start(arguments, info);
    void* const result = va_arg(arguments, void*);
    va_end(arguments);
    return real != nullptr ? real(handle, info, result) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_perform(CURL* handle)
{
    PATCHWELL_CURL_FUNCTION(curl_easy_perform, CURLcode(*)(CURL*));
    return real != nullptr ? real(handle) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_pause(CURL* handle, int bitmask)
{
    PATCHWELL_CURL_FUNCTION(curl_easy_pause, CURLcode(*)(CURL*, int));
    return real != nullptr ? real(handle, bitmask) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* handle)
{
    PATCHWELL_CURL_FUNCTION(curl_easy_cleanup, void (*)(CURL*));
    if (real != nullptr)
        real(handle);
}

const char* curl_easy_strerror(CURLcode code)
{
    PATCHWELL_CURL_FUNCTION(curl_easy_strerror, const char* (*)(CURLcode));
    return real != nullptr ? real(code) : "the FTP client library libcurl could not be loaded";
}

char* curl_easy_escape(CURL* handle, const char* text, int length)
{
    PATCHWELL_CURL_FUNCTION(curl_easy_escape, char* (*)(CURL*, const char*, int));
    return real != nullptr ? real(handle, text, length) : nullptr;
}

void curl_free(void* pointer)
{
    PATCHWELL_CURL_FUNCTION(curl_free, void (*)(void*));
    if (real != nullptr)
        real(pointer);
}

CURLM* curl_multi_init()
{
    PATCHWELL_CURL_FUNCTION(curl_multi_init, CURLM * (*)());
    return real != nullptr ? real() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle)
{
    PATCHWELL_CURL_FUNCTION(curl_multi_add_handle, CURLMcode(*)(CURLM*, CURL*));
    return real != nullptr ? real(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle)
{
    PATCHWELL_CURL_FUNCTION(curl_multi_remove_handle, CURLMcode(*)(CURLM*, CURL*));
    return real != nullptr ? real(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    PATCHWELL_CURL_FUNCTION(curl_multi_perform, CURLMcode(*)(CURLM*, int*));
    return real != nullptr ? real(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd* extra, unsigned int count, int timeoutMs, int* ready)
{
    PATCHWELL_CURL_FUNCTION(curl_multi_poll, CURLMcode(*)(CURLM*, curl_waitfd*, unsigned int, int, int*));
    return real != nullptr ? real(multi, extra, count, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left)
{
    PATCHWELL_CURL_FUNCTION(curl_multi_info_read, CURLMsg * (*)(CURLM*, int*));
    return real != nullptr ? real(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi)
{
    PATCHWELL_CURL_FUNCTION(curl_multi_cleanup, CURLMcode(*)(CURLM*));
    return real != nullptr ? real(multi) : CURLM_INTERNAL_ERROR;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text)
{
    PATCHWELL_CURL_FUNCTION(curl_slist_append, curl_slist * (*)(curl_slist*, const char*));
    return real != nullptr ? real(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list)
{
    PATCHWELL_CURL_FUNCTION(curl_slist_free_all, void (*)(curl_slist*));
    if (real != nullptr)
        real(list);
}

} // extern "C"
