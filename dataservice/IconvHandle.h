/*
 * Opens a conversion descriptor on construction and closes it on destruction; copying is barred
 * because two owners would close it twice.
 */
#pragma once

#include <iconv.h>

#include <string>

namespace korvex::dataservice {

// Owns one iconv conversion descriptor.
class IconvHandle {
public:
    IconvHandle(const std::string& toCharset, const std::string& fromCharset)
        : handle_(iconv_open(toCharset.c_str(), fromCharset.c_str()))
    {
    }
    ~IconvHandle()
    {
        if (valid())
            iconv_close(handle_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    // iconv_open reports failure as -1, not null, so check this before using get().
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

}  // namespace korvex::dataservice
