// The benchmark's feed: the files under --root over HTTPS on 127.0.0.1, the
// same command line and first line of output as the tests' python3 server
// but fast enough that the client, not the server, sets the pace. It serves
// files only (no redirects or status paths) and answers one request per
// connection. Started by the benchmark, never installed.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Filled by `main` before the first connection and only read afterwards, so the connection threads
// share it without a lock.
struct Options {
    std::filesystem::path root;
    std::string cert;
    std::string key;
    std::string log;
};

// Held for each append to the log, so that lines from connections served at once do not mix.
std::mutex g_log_lock;

// Writes all of `size` bytes or returns false at the first failure. SSL_write takes an int, so a
// call is given at most 1 GiB; a size of zero makes no call and counts as success.
bool write_all(SSL* ssl, char const* data, std::size_t size)
{
    while (size > 0) {
        int const n = SSL_write(ssl, data, static_cast<int>(std::min<std::size_t>(size, 1u << 30)));
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The body goes out in the same buffer as the header. A failed write is ignored, as the connection
// is closed next either way.
void answer(SSL* ssl, char const* status, std::string const& body)
{
    std::string head = std::string("HTTP/1.1 ") + status + "\r\nContent-Length: " + std::to_string(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
    (void)write_all(ssl, head.data(), head.size());
}

// Runs on a thread of its own and owns `socket`, which it closes whether or not the handshake
// succeeded. The context is shared by all connections and is not freed here.
void serve(SSL_CTX* context, int socket, Options const& options)
{
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, socket);
    // After a failed handshake SSL_shutdown must not be called, so it sits inside this branch.
    if (SSL_accept(ssl) == 1) {
        std::string request;
        char buffer[4096];
        // One read may bring only part of the request, so reading goes on to the blank line. The
        // limit is tested before each read, so the request can reach at most 65,535 + 4,096 bytes.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            int const n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // For "GET /a.zip HTTP/1.1" the spaces are at 3 and 10, so the path is the 6 characters
        // from 4, "/a.zip". With no second space the rest of the line is taken.
        auto const first = request.substr(0, request.find("\r\n"));
        auto const space = first.find(' ');
        auto const end = first.find(' ', space + 1);
        std::string const path = space == std::string::npos ? std::string() : first.substr(space + 1, end - space - 1);
        {
            // Logged before the answer is sent and whatever the answer will be, so a client that
            // has its reply finds the request already in the log.
            std::lock_guard lock(g_log_lock);
            std::ofstream(options.log, std::ios::app) << path << "\n";
        }
        std::error_code ec;
        auto const root = std::filesystem::canonical(options.root, ec);
        // Joining an absolute path would replace the root, hence `relative_path`. The weak form
        // also resolves a path whose last parts do not exist.
        auto const file
            = std::filesystem::weakly_canonical(options.root / std::filesystem::path(path).relative_path(), ec);
        // Compares whole components, not characters: under a root of /srv/feed, /srv/feed/a.zip
        // matches to the root's end, while /srv/feed2/a.zip stops short of it.
        auto const [tail, _] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
        int const fd = (first.starts_with("GET /") && tail == root.end() && file != root)
            ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC)
            : -1;
        // Asking the open descriptor gives the size of the very file that is read below. A folder
        // can be opened for reading too, so the file type is checked as well.
        struct stat info { };
        if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            answer(ssl, "404 Not Found", "not here\n");
        } else {
            std::string const head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                + std::to_string(info.st_size) + "\r\nConnection: close\r\n\r\n";
            // One buffer of 1 MiB is reused, so a connection's memory does not grow with the file.
            std::vector<char> piece(1u << 20);
            bool ok = write_all(ssl, head.data(), head.size());
            while (ok) {
                ssize_t const n = ::read(fd, piece.data(), piece.size());
                if (n <= 0)
                    break;
                ok = write_all(ssl, piece.data(), static_cast<std::size_t>(n));
            }
        }
        if (fd >= 0)
            ::close(fd);
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ::close(socket);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    // Flags are read in pairs: an unknown one is skipped with its value, and a last flag without a
    // value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string const flag = argv[i];
        if (flag == "--root")
            options.root = argv[i + 1];
        else if (flag == "--cert")
            options.cert = argv[i + 1];
        else if (flag == "--key")
            options.key = argv[i + 1];
        else if (flag == "--log")
            options.log = argv[i + 1];
    }
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr || SSL_CTX_use_certificate_chain_file(context, options.cert.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(context, options.key.c_str(), SSL_FILETYPE_PEM) != 1) {
        ERR_print_errors_fp(stderr);
        return 2;
    }
    int const listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left at zero, so bind picks a free one and getsockname, called after it, tells
    // which.
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 64) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("listen");
        return 2;
    }
    std::printf("%u\n", static_cast<unsigned>(ntohs(address.sin_port)));
    // Output to a pipe is buffered, so without the flush the starting process would wait for the
    // port. The socket already listens, so it can connect at once.
    std::fflush(stdout);
    for (;;) {
        int const socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        // A thread copies its arguments, so the options go by reference; they live in `main`,
        // which leaves the loop only to end the process.
        std::thread(serve, context, socket, std::cref(options)).detach();
    }
}
