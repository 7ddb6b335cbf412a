// Form bodies as the web listener reads them: URL-encoded fields and multipart parts,
// and malformed bodies that must yield nothing rather than garbage.

#include <gtest/gtest.h>

#include "web/HttpForm.h"

namespace {

TEST(HttpForm, QueryFieldsAreDecoded) {
    // A multimap, because a field may repeat: both json fields are kept, so the total is four with
    // empty and bad.
    std::multimap<std::string, std::string> f;
    // %2B and %3D decode to "+" and "=", while a raw "+" becomes a space, giving "a+b== c". Broken
    // escapes such as %zz or a cut-off %4 stay as written.
    server::parseQuery("json=a%2Bb%3D%3D+c&empty=&json=2&bad=%zz%4&&=x", f);
    ASSERT_EQ(f.count("json"), 2u);
    EXPECT_EQ(f.find("json")->second, "a+b== c");
    EXPECT_EQ(f.find("empty")->second, "");
    EXPECT_EQ(f.find("bad")->second, "%zz%4");
    EXPECT_EQ(f.size(), 4u);  // the nameless field is dropped
}

TEST(HttpForm, MultipartPartsByNameAndMalformedBodies) {
    const std::string type = "multipart/form-data; boundary=----b0undary";
    // Each delimiter is "--" plus the boundary, hence six dashes. The image data holds a blank
    // line of its own, so a part must end at the next delimiter, and the CRLF before that is not
    // data.
    const std::string body =
        "------b0undary\r\nContent-Disposition: form-data; name=\"json\"\r\n\r\nSEALED\r\n"
        "------b0undary\r\nContent-Disposition: form-data; name=\"image\"; filename=\"p.jpg\"\r\n"
        "Content-Type: image/jpeg\r\n\r\n\xff\xd8\r\n\r\nx\r\n------b0undary--\r\n";
    std::map<std::string, std::string> parts;
    ASSERT_TRUE(server::parseMultipart(body, type, parts));
    EXPECT_EQ(parts["json"], "SEALED");
    EXPECT_EQ(parts["image"], std::string("\xff\xd8\r\n\r\nx"));

    struct Case {
        const char* what;
        std::string body;
        std::string type;
    };
    const Case bad[] = {
        {"no boundary", body, "multipart/form-data"},
        {"no delimiter", "just text", type},
        {"unterminated part", "------b0undary\r\nContent-Disposition: form-data; name=\"json\"\r\n\r\nSEAL", type},
        {"headers never end", "------b0undary\r\nContent-Disposition: form-data; name=\"json\"", type},
        {"junk after delimiter", "------b0undaryXX", type},
        {"empty", "", type},
    };
    for (const Case& c : bad) {
        // A fresh map per case shows that a failed parse leaves nothing behind, not even the
        // partial "SEAL".
        std::map<std::string, std::string> none;
        EXPECT_FALSE(server::parseMultipart(c.body, c.type, none)) << c.what;
        EXPECT_TRUE(none.empty()) << c.what;
    }
}

}  // namespace
