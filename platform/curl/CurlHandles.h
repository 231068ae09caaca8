#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

// One owner per libcurl handle, so that every early return releases what was opened.
namespace korvex::platform {

// Initialises libcurl once per process; safe to call from any thread. False when it failed.
bool EnsureCurlInitialised();

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlMultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

struct CurlUrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// A header list for CURLOPT_HTTPHEADER.
class CurlHeaderList {
public:
    CurlHeaderList() = default;
    ~CurlHeaderList() { curl_slist_free_all(list_); }
    CurlHeaderList(const CurlHeaderList&) = delete;
    CurlHeaderList& operator=(const CurlHeaderList&) = delete;

    // False when out of memory; the list is then unchanged.
    bool Append(const std::string& line)
    {
        curl_slist* extended = curl_slist_append(list_, line.c_str());
        if (!extended)
            return false;
        list_ = extended;
        return true;
    }

    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

// Keeps an easy handle added to a multi handle; removes it again before either is released.
class CurlMultiAttachment {
public:
    CurlMultiAttachment(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy)
    {
        attached_ = curl_multi_add_handle(multi_, easy_) == CURLM_OK;
    }
    ~CurlMultiAttachment()
    {
        if (attached_)
            curl_multi_remove_handle(multi_, easy_);
    }
    CurlMultiAttachment(const CurlMultiAttachment&) = delete;
    CurlMultiAttachment& operator=(const CurlMultiAttachment&) = delete;

    bool attached() const { return attached_; }

private:
    CURLM* multi_;
    CURL* easy_;
    bool attached_ = false;
};

}  // namespace korvex::platform
