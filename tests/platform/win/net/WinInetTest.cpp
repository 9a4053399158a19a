#include "platform/win/net/WinInet.h"
#include "platform/win/kernel/Errors.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace win;

namespace {

const char* const NetTestAgent = "Mozilla/4.0 (compatible; Loomwick test)";
const char* const NetTestStall = "stall"; // a handler answer: keep the connection open, send nothing

// A loopback HTTP server on a free port: every connection gets one answer from the handler (which sees the
// request head) and is closed. Requests are kept for the test to look at.
class NetTestServer {
public:
    using Handler = std::function<std::string(const std::string& request)>;

    explicit NetTestServer(Handler handler) : FHandler(std::move(handler)) {
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(FSocket, 16);
        socklen_t length = sizeof address;
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~NetTestServer() {
        FStopping = true;
        shutdown(FSocket, SHUT_RDWR);
        close(FSocket);
        FThread.join();
        for (int fd : FHeld)
            close(fd);
    }
    INTERNET_PORT Port() const { return FPort; }
    std::vector<std::string> Requests() {
        std::lock_guard lock(FLock);
        return FRequests;
    }

private:
    void Serve() {
        while (!FStopping) {
            int client = accept(FSocket, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            {
                std::lock_guard lock(FLock);
                FRequests.push_back(request);
            }
            std::string answer = FHandler(request);
            if (answer == NetTestStall) {
                FHeld.push_back(client);
                continue;
            }
            for (size_t sent = 0; sent < answer.size();) {
                ssize_t n = send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            close(client);
        }
    }

    Handler FHandler;
    int FSocket = -1;
    INTERNET_PORT FPort = 0;
    std::thread FThread;
    std::atomic<bool> FStopping{false};
    std::mutex FLock;
    std::vector<std::string> FRequests;
    std::vector<int> FHeld;
};

std::string NetTestResponse(const std::string& status, const std::string& body,
                            const std::string& headers = "Content-Type: image/png\r\n") {
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

bool NetTestHasHeader(const std::string& request, const std::string& line) {
    return request.find("\r\n" + line + "\r\n") != std::string::npos;
}

// Session, connection and request handles of one GET, closed together.
struct NetTestGet {
    HINTERNET Session = nullptr;
    HINTERNET Connection = nullptr;
    HINTERNET Request = nullptr;
    NetTestGet(INTERNET_PORT port, const std::string& path, DWORD flags = 0x84400000,
               const char* server = "127.0.0.1", DWORD access = INTERNET_OPEN_TYPE_DIRECT,
               const char* proxy = nullptr, const char* user = nullptr, const char* password = nullptr) {
        Session = InternetOpenA(NetTestAgent, access, proxy, nullptr, 0);
        Connection = InternetConnectA(Session, server, port, user, password, INTERNET_SERVICE_HTTP, 0, 0);
        Request = HttpOpenRequestA(Connection, "GET", path.c_str(), "HTTP/1.1", nullptr, nullptr, flags, 1);
    }
    ~NetTestGet() {
        InternetCloseHandle(Request);
        InternetCloseHandle(Connection);
        InternetCloseHandle(Session);
    }
    std::string ReadAll(std::vector<DWORD>* chunks = nullptr) {
        std::string body;
        std::vector<char> buffer(65536);
        for (;;) {
            DWORD read = 0;
            EXPECT_TRUE(InternetReadFile(Request, buffer.data(), DWORD(buffer.size()), &read));
            if (read == 0)
                return body;
            if (chunks)
                chunks->push_back(read);
            body.append(buffer.data(), read);
        }
    }
    DWORD Status() {
        DWORD status = 0;
        DWORD length = sizeof status;
        EXPECT_TRUE(HttpQueryInfoA(Request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length,
                                   nullptr));
        return status;
    }
};

std::string NetTestBinaryBody(size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = char((i * 7 + i / 256) & 0xFF);
    return body;
}

TEST(WinInet, GetDeliversTheBodyInChunks) {
    const std::string body = NetTestBinaryBody(150000);
    NetTestServer server([&](const std::string&) { return NetTestResponse("200 OK", body); });
    NetTestGet get(server.Port(), "/pictures/Rose.png");
    ASSERT_NE(get.Request, nullptr);
    ASSERT_TRUE(HttpSendRequestA(get.Request, nullptr, 0, nullptr, 0));
    std::vector<DWORD> chunks;
    EXPECT_EQ(get.ReadAll(&chunks), body);
    EXPECT_EQ(chunks, (std::vector<DWORD>{65536, 65536, 150000 - 2 * 65536}));
    EXPECT_EQ(get.Status(), 200u);

    char text[32];
    DWORD length = sizeof text;
    ASSERT_TRUE(HttpQueryInfoA(get.Request, HTTP_QUERY_CONTENT_TYPE, text, &length, nullptr));
    EXPECT_STREQ(text, "image/png");
    EXPECT_EQ(length, 9u);
    length = 3;
    EXPECT_FALSE(HttpQueryInfoA(get.Request, HTTP_QUERY_STATUS_CODE, text, &length, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 4u);

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    EXPECT_EQ(request.rfind("GET /pictures/Rose.png HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_TRUE(NetTestHasHeader(request, "Host: 127.0.0.1:" + std::to_string(server.Port()))) << request;
    EXPECT_TRUE(NetTestHasHeader(request, std::string("User-Agent: ") + NetTestAgent)) << request;
    EXPECT_TRUE(NetTestHasHeader(request, "Cache-Control: no-cache")) << request;
    EXPECT_EQ(request.find("Authorization"), std::string::npos) << request;
}

TEST(WinInet, AnyStatusIsAResponseTheCallerJudges) {
    struct Case {
        const char* status;
        DWORD code;
    } cases[] = {{"404 Not Found", 404}, {"500 Internal Server Error", 500}, {"204 No Content", 204}};
    for (const Case& c : cases) {
        NetTestServer server([&](const std::string&) {
            return NetTestResponse(c.status, c.code == 204 ? "" : "<html>error</html>",
                                   "Content-Type: text/html\r\n");
        });
        NetTestGet get(server.Port(), "/missing.png");
        ASSERT_TRUE(HttpSendRequestA(get.Request, nullptr, 0, nullptr, 0)) << c.status;
        EXPECT_EQ(get.Status(), c.code);
        EXPECT_EQ(get.ReadAll(), c.code == 204 ? "" : "<html>error</html>");
    }
}

TEST(WinInet, RedirectsAreFollowedUnlessTheRequestSaysOtherwise) {
    NetTestServer server([](const std::string& request) {
        if (request.rfind("GET /old.png ", 0) == 0)
            return NetTestResponse("302 Found", "moved", "Location: /new.png\r\n");
        return NetTestResponse("200 OK", "new picture");
    });
    {
        NetTestGet get(server.Port(), "/old.png");
        ASSERT_TRUE(HttpSendRequestA(get.Request, nullptr, 0, nullptr, 0));
        EXPECT_EQ(get.Status(), 200u);
        EXPECT_EQ(get.ReadAll(), "new picture");
    }
    NetTestGet get(server.Port(), "/old.png", INTERNET_FLAG_NO_AUTO_REDIRECT);
    ASSERT_TRUE(HttpSendRequestA(get.Request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(get.Status(), 302u);
    EXPECT_EQ(server.Requests().size(), 3u);
}

TEST(WinInet, TransportFailuresAreReported) {
    // A port nobody listens on: bound once, then closed.
    INTERNET_PORT freePort = 0;
    {
        NetTestServer probe([](const std::string&) { return std::string(); });
        freePort = probe.Port();
    }
    NetTestGet refused(freePort, "/a.png");
    SetLastError(0);
    EXPECT_FALSE(HttpSendRequestA(refused.Request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
    DWORD read = 7;
    char byte;
    EXPECT_FALSE(InternetReadFile(refused.Request, &byte, 1, &read));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);

    // A body cut short of its announced length.
    NetTestServer truncated([](const std::string&) {
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly this");
    });
    NetTestGet cut(truncated.Port(), "/a.png");
    EXPECT_FALSE(HttpSendRequestA(cut.Request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_CONNECTION_ABORTED);

    // A body beyond the limit.
    const int64_t saved = InternetMaxBodyBytes;
    InternetMaxBodyBytes = 1000;
    NetTestServer large([](const std::string&) { return NetTestResponse("200 OK", std::string(5000, 'x')); });
    NetTestGet big(large.Port(), "/a.png");
    EXPECT_FALSE(HttpSendRequestA(big.Request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    InternetMaxBodyBytes = saved;
}

TEST(WinInet, ASilentServerTimesOutAndClosingCancels) {
    NetTestServer server([](const std::string&) { return std::string(NetTestStall); });
    NetTestGet get(server.Port(), "/slow.png");
    DWORD timeout = 1000;
    ASSERT_TRUE(InternetSetOptionA(get.Session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout));
    EXPECT_FALSE(HttpSendRequestA(get.Request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);

    NetTestGet waiting(server.Port(), "/slow.png");
    std::atomic<DWORD> error{0};
    std::thread sender([&] {
        if (!HttpSendRequestA(waiting.Request, nullptr, 0, nullptr, 0))
            error = GetLastError();
    });
    while (server.Requests().size() < 2)
        std::this_thread::yield();
    EXPECT_TRUE(InternetCloseHandle(waiting.Session));
    sender.join();
    EXPECT_EQ(error.load(), ERROR_INTERNET_OPERATION_CANCELLED);
}

TEST(WinInet, ProxyCredentialsGoOnlyToTheProxy) {
    NetTestServer proxy([](const std::string&) { return NetTestResponse("200 OK", "through the proxy"); });
    std::string proxyName = "127.0.0.1:" + std::to_string(proxy.Port());
    NetTestGet get(8080, "/pic.png", 0x84400000, "images.example", INTERNET_OPEN_TYPE_PROXY,
                   proxyName.c_str());
    const char user[] = "proxyuser";
    const char password[] = "proxypass";
    ASSERT_TRUE(
        InternetSetOptionA(get.Session, INTERNET_OPTION_PROXY_USERNAME, (LPVOID)user, sizeof user - 1));
    ASSERT_TRUE(InternetSetOptionA(get.Session, INTERNET_OPTION_PROXY_PASSWORD, (LPVOID)password,
                                   sizeof password - 1));
    ASSERT_TRUE(HttpSendRequestA(get.Request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(get.ReadAll(), "through the proxy");
    std::string request = proxy.Requests().at(0);
    EXPECT_EQ(request.rfind("GET http://images.example:8080/pic.png HTTP/1.1\r\n", 0), 0u) << request;
    // base64("proxyuser:proxypass")
    EXPECT_TRUE(NetTestHasHeader(request, "Proxy-Authorization: Basic cHJveHl1c2VyOnByb3h5cGFzcw=="))
        << request;
    EXPECT_EQ(request.find("\r\nAuthorization"), std::string::npos) << request;

    // Without a proxy the proxy credentials go nowhere; the server's own go to the server.
    NetTestServer origin([](const std::string&) { return NetTestResponse("200 OK", "direct"); });
    NetTestGet direct(origin.Port(), "/pic.png", 0x84400000, "127.0.0.1", INTERNET_OPEN_TYPE_DIRECT, nullptr,
                      "me", "secret");
    ASSERT_TRUE(
        InternetSetOptionA(direct.Session, INTERNET_OPTION_PROXY_USERNAME, (LPVOID)user, sizeof user - 1));
    ASSERT_TRUE(HttpSendRequestA(direct.Request, nullptr, 0, nullptr, 0));
    request = origin.Requests().at(0);
    EXPECT_EQ(request.find("Proxy-Authorization"), std::string::npos) << request;
    EXPECT_TRUE(NetTestHasHeader(request, "Authorization: Basic bWU6c2VjcmV0")) << request;
}

TEST(WinInet, RequestDetails) {
    NetTestServer server([](const std::string&) { return NetTestResponse("200 OK", "x"); });
    HINTERNET session = InternetOpenA(NetTestAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET connection =
        InternetConnectA(session, "127.0.0.1", server.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    const char* accept[] = {"image/png", "image/*", nullptr};
    HINTERNET request =
        HttpOpenRequestA(connection, nullptr, "", nullptr, "http://referrer.example/", accept, 0, 0);
    ASSERT_TRUE(HttpSendRequestA(request, "X-One: 1\r\nX-Two: 2\r\n", DWORD(-1), nullptr, 0));
    std::string text = server.Requests().at(0);
    EXPECT_EQ(text.rfind("GET / HTTP/1.1\r\n", 0), 0u) << text;
    for (const char* line :
         {"Accept: image/png, image/*", "Referer: http://referrer.example/", "X-One: 1", "X-Two: 2"})
        EXPECT_TRUE(NetTestHasHeader(text, line)) << line << "\n" << text;
    EXPECT_EQ(text.find("no-cache"), std::string::npos) << text;
    EXPECT_TRUE(InternetCloseHandle(session));
}

TEST(WinInet, HandlesAreChecked) {
    HINTERNET session = InternetOpenA(NetTestAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    struct Refusal {
        const char* name;
        std::function<bool()> call;
        DWORD error;
    } refusals[] = {
        {"proxy session without a proxy",
         [] { return InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, nullptr, nullptr, 0) != nullptr; },
         ERROR_INVALID_PARAMETER},
        {"other service",
         [&] { return InternetConnectA(session, "h", 80, nullptr, nullptr, 1, 0, 0) != nullptr; },
         ERROR_INVALID_PARAMETER},
        {"host with a path",
         [&] { return InternetConnectA(session, "h/x", 80, nullptr, nullptr, 3, 0, 0) != nullptr; },
         ERROR_INTERNET_INVALID_URL},
        {"request on a session",
         [&] { return HttpOpenRequestA(session, "GET", "/", nullptr, nullptr, nullptr, 0, 0) != nullptr; },
         ERROR_INTERNET_INCORRECT_HANDLE_TYPE},
        {"unknown handle",
         [] { return InternetCloseHandle(reinterpret_cast<HINTERNET>(uintptr_t(0x1234))) != FALSE; },
         ERROR_INVALID_HANDLE},
        {"unknown option", [&] { return InternetSetOptionA(session, 9999, nullptr, 0) != FALSE; },
         ERROR_INTERNET_INVALID_OPTION},
    };
    for (const Refusal& r : refusals) {
        SetLastError(0);
        EXPECT_FALSE(r.call()) << r.name;
        EXPECT_EQ(GetLastError(), r.error) << r.name;
    }
    HINTERNET connection =
        InternetConnectA(session, "127.0.0.1", 0, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequestA(connection, "POST", "/", nullptr, nullptr, nullptr, 0, 0);
    EXPECT_EQ(request, nullptr);
    request = HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(request, nullptr);
    // Closing the session closes what was opened under it.
    EXPECT_TRUE(InternetCloseHandle(session));
    DWORD read = 0;
    char byte;
    EXPECT_FALSE(InternetReadFile(request, &byte, 1, &read));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(InternetCloseHandle(connection));
}

} // namespace
