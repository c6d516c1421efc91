#include "cgiRedirect.h"

#include "zutl_Url.h"

namespace cgi {

namespace {

const char* const kKey = "success";

// A query piece's name as a page's script reads it: up to the first "=",
// percent-decoded, "+" a blank.
bool namesSuccess(const std::string& piece)
{
    return zutl::url::decode(piece.substr(0, piece.find('=')), true) == kKey;
}

// Bytes that a header line or a URL cannot carry as they are, escaped.
std::string escapeUnsafe(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string redirectTarget(const std::string& referrer, const std::string& word)
{
    // A "?" after the first "#" belongs to the fragment.
    const size_t hash = referrer.find('#');
    const std::string beforeFragment = referrer.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? std::string() : referrer.substr(hash);
    const size_t question = beforeFragment.find('?');
    const std::string query = question == std::string::npos ? std::string() : beforeFragment.substr(question + 1);

    const std::string ours = std::string(kKey) + "=" + word;
    std::string kept;
    bool placed = false;
    size_t start = 0;
    while (start <= query.size()) {
        size_t stop = query.find('&', start);
        if (stop == std::string::npos)
            stop = query.size();
        const std::string piece = query.substr(start, stop - start);
        start = stop + 1;
        if (piece.empty())
            continue;
        const bool success = namesSuccess(piece);
        if (success && placed)
            continue;
        placed = placed || success;
        kept += (kept.empty() ? "" : "&") + (success ? ours : piece);
    }
    if (!placed)
        kept += (kept.empty() ? "" : "&") + ours;
    return escapeUnsafe(beforeFragment.substr(0, question) + "?" + kept + fragment);
}

}  // namespace cgi
