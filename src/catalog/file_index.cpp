#include "catalog/file_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <unordered_map>

#include "catalog/system_library.h"
#include "files/profile_text.h"
#include "files/text_source.h"

namespace quorbit::catalog {
namespace {

namespace fs = std::filesystem;

// Info files are small; one larger than this is not read for the catalog.
constexpr std::size_t kInfoLimit = 16u << 20;
// Curves and comment lines looked up for the counts; an info file may claim
// any number.
constexpr std::int64_t kMaxCounted = 65535;
constexpr std::size_t kIndexBatch = 256;

bool HasDatName(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return ext == ".dat";
}

std::string Hex(const unsigned char* bytes, unsigned n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (unsigned i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The digest functions of libcrypto, bound when the library is opened at the
// first checksum.
struct CryptoLibrary {
    decltype(&::EVP_sha256) sha256;
    decltype(&::EVP_Digest) digest;
    decltype(&::EVP_MD_CTX_new) ctxNew;
    decltype(&::EVP_MD_CTX_free) ctxFree;
    decltype(&::EVP_DigestInit_ex) init;
    decltype(&::EVP_DigestUpdate) update;
    decltype(&::EVP_DigestFinal_ex) finish;
};

#define QUORBIT_STRING(x) #x
#define QUORBIT_SONAME(major) "libcrypto.so." QUORBIT_STRING(major)
// The library of the major version the header is of.
constexpr const char* kCryptoSoname = QUORBIT_SONAME(OPENSSL_VERSION_MAJOR);
#undef QUORBIT_SONAME
#undef QUORBIT_STRING

void BindCrypto(SymbolBinder& bind, CryptoLibrary& l) {
    bind(l.sha256, "EVP_sha256");
    bind(l.digest, "EVP_Digest");
    bind(l.ctxNew, "EVP_MD_CTX_new");
    bind(l.ctxFree, "EVP_MD_CTX_free");
    bind(l.init, "EVP_DigestInit_ex");
    bind(l.update, "EVP_DigestUpdate");
    bind(l.finish, "EVP_DigestFinal_ex");
}

// Opened by the first caller; null when it cannot be, and then no checksum
// is made (as when the digest itself fails).
const CryptoLibrary* Crypto() {
    static const BoundLibrary<CryptoLibrary> bound =
        BindLibrary<CryptoLibrary>(kCryptoSoname, "OpenSSL's libcrypto", "libssl3", BindCrypto);
    std::string why;
    return bound.Get(why);
}

std::string TextChecksum(std::string_view text) {
    const CryptoLibrary* crypto = Crypto();
    if (!crypto)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (crypto->digest(text.data(), text.size(), digest, &n, crypto->sha256(), nullptr) != 1)
        return {};
    return Hex(digest, n);
}

// Calls `each` for every DAT file under the folder.
void WalkDatFiles(const std::string& folder, const std::function<bool(const fs::path&)>& each) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec),
        end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError) || !HasDatName(it->path()))
            continue;
        if (!each(it->path()))
            return;
    }
}

} // namespace

std::string FileChecksum(const std::string& path) {
    const CryptoLibrary* crypto = Crypto();
    if (!crypto)
        return {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    EVP_MD_CTX* ctx = crypto->ctxNew();
    bool ok = ctx && crypto->init(ctx, crypto->sha256(), nullptr) == 1;
    std::vector<unsigned char> buffer(1 << 16);
    while (ok) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        ok = crypto->update(ctx, buffer.data(), static_cast<std::size_t>(n)) == 1;
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    ok = ok && crypto->finish(ctx, digest, &len) == 1;
    crypto->ctxFree(ctx);
    return ok ? Hex(digest, len) : std::string();
}

std::string InfoPathFor(const std::string& datPath) {
    const std::size_t slash = datPath.find_last_of('/');
    const std::size_t dot = datPath.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return datPath.substr(0, dot) + ".ini";
    return datPath + ".ini";
}

void ReadInfoKeys(std::string_view info, DatDescription& out) {
    constexpr std::string_view pi = "Picture Info";
    ProfileLookup lookup;
    const auto date = lookup.Want(pi, "Date&TimeBin");
    const auto chip = lookup.Want(pi, "ChipName");
    const auto circuit = lookup.Want(pi, "CircuitName");
    const auto designer = lookup.Want(pi, "Designer");
    const auto graph = lookup.Want(pi, "GraphName");
    const auto lines = lookup.Want(pi, "CommentLines");
    const auto comment = lookup.Want(pi, "Comment");
    const auto curves = lookup.Want(pi, "NumberOfCurves");
    lookup.Collect(info);
    out.date = ProfileLongValue(lookup.Value(date), 0);
    out.chip = ProfileStringValue(lookup.Value(chip), "", 64);
    out.circuit = ProfileStringValue(lookup.Value(circuit), "", 64);
    out.designer = ProfileStringValue(lookup.Value(designer), "", 64);
    out.graph = ProfileStringValue(lookup.Value(graph), "", 64);
    const std::int64_t n = std::clamp<std::int64_t>(ProfileLongValue(lookup.Value(lines), 0), 0, 512);
    out.curves = std::clamp<std::int64_t>(ProfileLongValue(lookup.Value(curves), 0), 0, kMaxCounted);
    if (n == 0 && out.curves == 0) {
        out.comment = ProfileStringValue(lookup.Value(comment), "", 512);
        return;
    }
    ProfileLookup more;
    std::vector<ProfileLookup::Id> commentIds, countIds;
    for (std::int64_t i = 0; i < n; ++i)
        commentIds.push_back(more.Want(pi, "Comment" + std::to_string(i)));
    for (std::int64_t i = 0; i < out.curves; ++i)
        countIds.push_back(more.Want(pi, "NumberOfPointsInCurve" + std::to_string(i)));
    more.Collect(info);
    out.comment.clear();
    if (n == 0)
        out.comment = ProfileStringValue(lookup.Value(comment), "", 512);
    for (const auto id : commentIds) {
        out.comment += ProfileStringValue(more.Value(id), "", 512);
        out.comment += "\r\n";
    }
    out.points = 0;
    for (const auto id : countIds)
        out.points += std::clamp<std::int32_t>(ProfileLongValue(more.Value(id), 0), 0, 65535);
}

bool DescribeDat(const std::string& path, DatDescription& out) {
    out = DatDescription{};
    // The catalog is read from any folder: a name given relative to the
    // current one (quorbit-measure -o run.dat) is kept as its full path.
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    out.path = ec ? path : absolute.lexically_normal().string();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    out.size = st.st_size;
    out.mtime = st.st_mtime;
    out.checksum = FileChecksum(path);
    if (out.checksum.empty())
        return false;
    if (std::optional<std::string> info = ReadWholeTextFile(InfoPathFor(path), kInfoLimit)) {
        out.info = std::move(*info);
        ReadInfoKeys(out.info, out);
    }
    return true;
}

Record FileRecord(const DatDescription& f, const std::string& event, const std::string& runId,
                  std::int64_t at, const std::string& operatorName) {
    Record r{"file", {}};
    // One row per path and contents: the same bytes at the same place are
    // the same file however often they are opened.
    r.fields["id"] = "f-" + TextChecksum(f.path + '\n' + f.checksum).substr(0, 32);
    r.fields["run_id"] = runId;
    r.fields["path"] = f.path;
    r.fields["size"] = std::to_string(f.size);
    r.fields["checksum"] = f.checksum;
    r.fields["mtime"] = std::to_string(f.mtime);
    r.fields["date"] = std::to_string(f.date);
    r.fields["chip"] = f.chip;
    r.fields["circuit"] = f.circuit;
    r.fields["comment"] = f.comment;
    r.fields["designer"] = f.designer;
    r.fields["graph"] = f.graph;
    r.fields["curves"] = std::to_string(f.curves);
    r.fields["points"] = std::to_string(f.points);
    r.fields["info"] = f.info;
    r.fields["event_id"] = NewId("e-");
    r.fields["event"] = event;
    r.fields["at"] = std::to_string(at);
    r.fields["operator"] = operatorName;
    r.fields["host"] = HostName();
    return r;
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

bool IndexFolder(Catalog& catalog, const std::string& folder, const std::string& operatorName,
                 IndexResult& result, std::string& error) {
    std::unordered_set<std::string> known;
    if (!catalog.Checksums(known)) {
        error = catalog.error();
        return false;
    }
    const std::int64_t now = static_cast<std::int64_t>(::time(nullptr));
    std::vector<Record> batch;
    bool ok = true;
    auto flush = [&] {
        if (!batch.empty() && !catalog.Write(batch)) {
            error = catalog.error();
            ok = false;
        }
        batch.clear();
        return ok;
    };
    WalkDatFiles(folder, [&](const fs::path& p) {
        ++result.found;
        DatDescription d;
        // DescribeDat keeps the file's full path.
        if (!DescribeDat(p.string(), d)) {
            ++result.unreadable;
            return true;
        }
        if (!known.insert(d.checksum).second) {
            ++result.skipped;
            return true;
        }
        batch.push_back(FileRecord(d, "index", "", now, operatorName));
        ++result.added;
        return batch.size() < kIndexBatch || flush();
    });
    return flush();
}

bool CheckFiles(Catalog& catalog, std::vector<FileState>& out, std::string& error) {
    std::vector<KnownFile> files;
    if (!catalog.Files(files)) {
        error = catalog.error();
        return false;
    }
    // A path saved again has several rows, one per contents: it is the same
    // file when any of them matches the bytes there now.
    std::unordered_map<std::string, std::size_t> byPath;
    for (KnownFile& f : files) {
        struct stat st {};
        FileState s{f, FileState::State::Same};
        if (::stat(f.path.c_str(), &st) != 0)
            s.state = FileState::State::Moved;
        else if (st.st_size != f.size || st.st_mtime != f.mtime)
            s.state = FileChecksum(f.path) == f.checksum ? FileState::State::Same
                                                         : FileState::State::Changed;
        const auto [it, fresh] = byPath.emplace(f.path, out.size());
        if (fresh)
            out.push_back(std::move(s));
        else if (s.state == FileState::State::Same)
            out[it->second] = std::move(s);
    }
    return true;
}

std::string FindByChecksum(const std::string& folder, std::int64_t size,
                           const std::string& checksum) {
    std::string found;
    WalkDatFiles(folder, [&](const fs::path& p) {
        std::error_code ec;
        if (static_cast<std::int64_t>(fs::file_size(p, ec)) != size || ec)
            return true;
        if (FileChecksum(p.string()) != checksum)
            return true;
        found = p.string();
        return false;
    });
    return found;
}

} // namespace quorbit::catalog
