/*
 * Checks the asynchronous HTTP client against a loopback server: request forms, failures,
 * cancelling and deferred calls. A test sends requests, then steps the client until the
 * completions have filled its local variables. The handle returned by send() owns the request, so
 * it is kept in a local even where it is not used again; dropping it cancels the request unless it
 * was detached.
 */
#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::MultipartPart;

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        srv.server.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
        srv.server.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            // Echoes the header and the decoded fields joined by "|", so one comparison covers how
            // the client encoded all of them.
            res.set_content(req.get_header_value("Content-Type") + "|" + req.get_param_value("json") + "|" +
                                req.get_param_value("n"),
                            "text/plain");
        });
        srv.server.Post("/multi", [](const httplib::Request& req, httplib::Response& res) {
            auto img = req.get_file_value("image");
            auto json = req.get_file_value("json");
            res.set_content(img.filename + "|" + img.content_type + "|" + std::to_string(img.content.size()) + "|" +
                                json.content,
                            "text/plain");
        });
        srv.server.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("boom", "text/plain");
        });
        srv.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // The delay leaves a test time to cancel while the answer is still outstanding.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            res.set_content("late", "text/plain");
        });
        srv.start();
    }
    TestHttpServer srv;
    HttpClient http;
};

TEST_F(HttpClientTest, GetFormAndMultipartRoundTrips) {
    std::optional<HttpResponse> got, posted, multi;
    // `h1` looks unused but keeps the request alive; a discarded handle would drop it at the end
    // of the statement.
    auto h1 = http.send(HttpRequest::get(srv.url("/hello")), [&](const HttpResponse& r) { got = r; });
    // Base64 text keeps '+', '/' and '=' through the form encoding.
    auto h2 = http.send(HttpRequest::postForm(srv.url("/form"), {{"json", "a+b/c=="}, {"n", "한 글&x=1"}}),
                        [&](const HttpResponse& r) { posted = r; });
    // Bytes of 0xff are not valid UTF-8, so the part must travel as raw data; the server reports
    // the length it received.
    std::string jpeg(3000, '\xff');
    auto h3 = http.send(HttpRequest::postMultipart(srv.url("/multi"), {{"image", jpeg, "42.jpg", "image/jpg"},
                                                                        {"json", "ENVELOPE", "", ""}}),
                        [&](const HttpResponse& r) { multi = r; });
    ASSERT_TRUE(pumpUntil(http, [&] { return got && posted && multi; }));
    EXPECT_TRUE(got->ok());
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "hi");
    EXPECT_EQ(posted->body, "application/x-www-form-urlencoded|a+b/c==|한 글&x=1");
    EXPECT_EQ(multi->body, "42.jpg|image/jpg|3000|ENVELOPE");
    // Finished requests leave the pending list although their handles still exist.
    EXPECT_EQ(http.pendingCount(), 0u);
}

TEST_F(HttpClientTest, ErrorStatusAndRefusedConnectionAreFailures) {
    std::optional<HttpResponse> status500, refused;
    auto h1 = http.send(HttpRequest::get(srv.url("/fail")), [&](const HttpResponse& r) { status500 = r; });
    // Port 1 normally has no listener, so the connection is refused at once.
    auto h2 = http.send(HttpRequest::get("http://127.0.0.1:1/x"), [&](const HttpResponse& r) { refused = r; });
    ASSERT_TRUE(pumpUntil(http, [&] { return status500 && refused; }));
    // `transferred` means that an answer arrived, `ok()` also looks at its status. The 500 has the
    // first without the second; the refused connection has neither and carries an error text
    // instead.
    EXPECT_TRUE(status500->transferred);
    EXPECT_EQ(status500->status, 500);
    EXPECT_FALSE(status500->ok());
    EXPECT_FALSE(refused->transferred);
    EXPECT_FALSE(refused->ok());
    EXPECT_FALSE(refused->error.empty());
}

TEST_F(HttpClientTest, NonWebSchemesAreRefused) {
    std::optional<HttpResponse> res;
    // Refused schemes still report through the completion, so a caller waiting for an answer is
    // not left hanging, and no file content comes back.
    auto h = http.send(HttpRequest::get("file:///etc/hostname"), [&](const HttpResponse& r) { res = r; });
    ASSERT_TRUE(pumpUntil(http, [&] { return res.has_value(); }));
    EXPECT_FALSE(res->ok());
    EXPECT_TRUE(res->body.empty());
}

TEST_F(HttpClientTest, DroppedOwnersGetNoCompletion) {
    int calls = 0;
    {
        auto handle = http.send(HttpRequest::get(srv.url("/slow")), [&](const HttpResponse&) { ++calls; });
        // Steps once, so that the request is handed on before its handle goes away.
        http.step();
    }  // handle gone: request dropped
    auto owner = std::make_shared<int>(1);
    // The handle is not kept here; the token is what ties the completion to its owner.
    http.send(HttpRequest::get(srv.url("/slow")), [&](const HttpResponse&) { ++calls; }, owner);
    http.step();
    owner.reset();
    // A third request proves the server answered in the meantime.
    bool done = false;
    auto marker = http.send(HttpRequest::get(srv.url("/slow")), [&](const HttpResponse&) { done = true; });
    ASSERT_TRUE(pumpUntil(http, [&] { return done; }));
    // A few more steps, so that a completion wrongly left in the queue would still show up in the
    // count.
    for (int i = 0; i < 20; ++i) http.step();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(http.pendingCount(), 0u);
}

TEST_F(HttpClientTest, CompletionMayCancelAnotherAndDetachedRunsOn) {
    int firstCalls = 0, secondCalls = 0;
    // Declared before the first request because that completion captures it, and filled in
    // afterwards; no completion can run until the client is stepped.
    engine::HttpHandle second;
    auto first = http.send(HttpRequest::get(srv.url("/hello")), [&](const HttpResponse&) {
        ++firstCalls;
        second.cancel();
    });
    second = http.send(HttpRequest::get(srv.url("/slow")), [&](const HttpResponse&) { ++secondCalls; });
    bool detachedDone = false;
    // Without detach() the temporary handle would cancel this request at the end of the statement.
    http.send(HttpRequest::get(srv.url("/hello")), [&](const HttpResponse&) { detachedDone = true; }).detach();
    ASSERT_TRUE(pumpUntil(http, [&] { return firstCalls == 1 && detachedDone; }));
    // The cancelled request has to leave the pending list as well, or this wait would run out.
    ASSERT_TRUE(pumpUntil(http, [&] { return http.pendingCount() == 0; }));
    EXPECT_EQ(secondCalls, 0);
}

TEST_F(HttpClientTest, DeferredCallsRunOnTheNextStep) {
    int n = 0;
    http.defer([&] { ++n; });
    // defer() must not call the function on the spot, even with nothing else queued.
    EXPECT_EQ(n, 0);
    http.step();
    EXPECT_EQ(n, 1);
    http.defer([&] { ++n; });
    // Deferred calls are discarded together with requests, so the second increment never happens.
    http.cancelAll();
    http.step();
    EXPECT_EQ(n, 1);
}

} // namespace
