#include "zutl_Platform.h"

#include <dirent.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace zutl {

namespace {

// The 64-bit listing and stat calls: on a 32-bit camera the plain ones fail
// with EOVERFLOW on file systems whose directory cookies or inode numbers do
// not fit 32 bits, and the folder would look empty.
bool isDirectory(const struct dirent64* entry, const String& path)
{
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_UNKNOWN)
        return false;
    // Some file systems do not fill in the type. lstat, like the listing,
    // never takes a link for a directory, so a recursive search cannot loop.
    struct stat64 info;
    if (lstat64(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode);
}

bool nameMatches(const std::string& name, const std::vector<String>& pieces)
{
    size_t from = 0;
    for (const String& piece : pieces) {
        const size_t found = name.find(piece, from);
        if (found == std::string::npos)
            return false;
        from = found;
    }
    return true;
}

void searchFolder(std::vector<String>& files, const String& folder, const std::vector<String>& pieces, bool recursive)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const String prefix = folder + "/";
    while (const struct dirent64* entry = readdir64(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const String path = prefix + name;
        if (isDirectory(entry, path)) {
            if (recursive)
                searchFolder(files, path, pieces, recursive);
            continue;
        }
        if (nameMatches(name, pieces))
            files.push_back(path);
    }
    closedir(dir);
}

}  // namespace

String getMachineName()
{
    char name[256];
    if (gethostname(name, sizeof(name)) != 0)
        return String();
    // A name that fills the buffer may come back without its NUL.
    name[sizeof(name) - 1] = '\0';
    return String(name);
}

void findFiles(std::vector<String>& files, const String& folder, const String& pattern, bool recursive)
{
    std::vector<String> pieces;
    if (pattern != "*.*")
        pieces = pattern.tokenize("*");
    searchFolder(files, folder, pieces, recursive);
}

bool enumerateMACAddresses(std::vector<String>& addresses)
{
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0)
        return false;

    // Room for the interface list; records are read out one by one with
    // memcpy, stepping by the platform's record size.
    const size_t kBufferSize = 2048;
    alignas(struct ifreq) unsigned char buffer[kBufferSize];
    struct ifconf conf;
    std::memset(&conf, 0, sizeof(conf));
    conf.ifc_len = static_cast<int>(kBufferSize);
    conf.ifc_buf = reinterpret_cast<char*>(buffer);
    if (ioctl(sock, SIOCGIFCONF, &conf) != 0) {
        close(sock);
        return false;
    }

    addresses.clear();
    const size_t length = conf.ifc_len > 0 ? static_cast<size_t>(conf.ifc_len) : 0;
    const size_t used = length < kBufferSize ? length : kBufferSize;
    for (size_t offset = 0; used - offset >= sizeof(struct ifreq); offset += sizeof(struct ifreq)) {
        struct ifreq record;
        std::memcpy(&record, buffer + offset, sizeof(record));
        if (record.ifr_addr.sa_family != AF_INET)
            continue;
        struct ifreq request;
        std::memset(&request, 0, sizeof(request));
        std::memcpy(request.ifr_name, record.ifr_name, IFNAMSIZ);
        if (ioctl(sock, SIOCGIFHWADDR, &request) != 0) {
            close(sock);
            return false;
        }
        const unsigned char* hw = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
        addresses.push_back(
            String::fromFormat("%02x:%02x:%02x:%02x:%02x:%02X", hw[0], hw[1], hw[2], hw[3], hw[4], hw[5]));
    }
    close(sock);
    return true;
}

}  // namespace zutl
