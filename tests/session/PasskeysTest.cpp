/*
 * Covers making a passkey, from the service's options to the verified credential, and the URL-safe
 * base64 used on the way. Passkeys asks the service for options, reads them into a request and
 * passes it to a platform sheet, whose credential goes back to the service for verification. When
 * there is no sheet, or the options name another domain, the account page is opened in the browser
 * instead. FakeSheet stands for the platform, so each path can be chosen by the options, the sheet
 * and the browser's setting.
 */
#include "client/AppInfo.h"
#include "session/Door.h"
#include "session/PasskeySheet.h"
#include "session/UrlSafeBase64.h"
#include "tests/session/SessionFixture.h"

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

class PasskeysTest : public SessionFixture {};

// A platform sheet that makes a fixed credential, or ends as told.
class FakeSheet final : public PasskeySheet {
public:
    // Notes the request before deciding, so a refused one is listed too. The length is given for
    // the identifier because its bytes are raw data, not text; the three bytes encode to -_8B,
    // which holds both characters peculiar to the URL-safe alphabet.
    QCoro::Task<Outcome<Made, Passkeys::Error>> registerCredential(PasskeyRequest request) override {
        requests.append(request);
        if (refusal)
            co_return Passkeys::Error(*refusal);
        co_return Made{QByteArray("\xfb\xff\x01", 3), QByteArray("{\"type\":\"webauthn.create\"}"),
                       QByteArray(40, '\xfe')};
    }
    QList<PasskeyRequest> requests;
    std::optional<Passkeys::Refusal> refusal;
};

// The extra text is pasted in after the last field, so it must start with a comma. Nothing is
// escaped.
std::string options(const std::string& rpId, const std::string& more = {}) {
    return R"({"rpId":")" + rpId + R"(","challenge":"q83vEjRW-_8","userId":"AQID","userName":"ada")" + more +
           "}";
}

} // namespace

TEST(UrlSafeBase64Test, EncodesAndDecodesStrictly) {
    EXPECT_EQ(urlSafeBase64(QByteArray("\xfb\xff\x01", 3)), "-_8B");
    EXPECT_EQ(fromUrlSafeBase64("q83vEjRW-_8"), QByteArray::fromBase64("q83vEjRW+/8="));
    // The ordinary alphabet with padding is read as well and gives the same bytes as the URL-safe
    // form above.
    EXPECT_EQ(fromUrlSafeBase64("q83vEjRW+/8="), QByteArray::fromBase64("q83vEjRW+/8="));
    // Empty text is refused, as is a lone character, whose 6 bits can't fill a byte, and anything
    // outside the alphabets, including a space.
    for (const char* bad : {"", "a", "ab$c", "abc d", "é"})
        EXPECT_FALSE(fromUrlSafeBase64(QString::fromUtf8(bad))) << bad;
}

TEST_F(PasskeysTest, OptionsBecomeTheRequest) {
    // The excluded credentials arrive as a string that itself holds JSON, hence the doubled
    // quoting. Of the four entries, the one with an empty id and the one that can't be decoded are
    // skipped, leaving AQ and Ag.
    const auto request = Passkeys::readOptions(JSON::parse(QByteArray::fromStdString(options(
        "app.nolvar.com",
        R"(,"excludeCredentials":"[{\"id\":\"AQ\"},{\"id\":\"\"},{\"id\":\"$\"},{\"id\":\"Ag\"}]")"))));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->relyingParty, "app.nolvar.com");
    EXPECT_EQ(request->challenge, QByteArray::fromBase64("q83vEjRW+/8="));
    EXPECT_EQ(request->userId, QByteArray("\x01\x02\x03"));
    EXPECT_EQ(request->displayName, "ada");
    EXPECT_EQ(request->excludedCredentials, (QList<QByteArray>{"\x01", "\x02"}));
    // A list of the wrong shape doesn't spoil the request; it only leaves nothing excluded. An
    // empty challenge, below, yields no request at all.
    for (const char* exclude : {R"({"id":"AQ"})", "null", "5"}) {
        const auto other = Passkeys::readOptions(JSON::parse(
            QByteArray::fromStdString(options("x", std::string(R"(,"excludeCredentials":)") + exclude))));
        ASSERT_TRUE(other);
        EXPECT_TRUE(other->excludedCredentials.isEmpty()) << exclude;
    }
    EXPECT_FALSE(Passkeys::readOptions(JSON::parse(QByteArray(R"({"challenge":"","userId":"AQID"})"))));
}

TEST_F(PasskeysTest, RegistrationPaths) {
    ASSERT_EQ(Passkeys::ownDomain(), QUrl(defaultOrigin()).host());
    const std::string own = Passkeys::ownDomain().toStdString();
    struct Case {
        const char* name;
        std::string options;
        bool sheet;
        std::optional<Passkeys::Refusal> sheetRefusal;
        // True when the passkey was made here, false when the browser page was opened in its
        // place, and empty when an error is expected.
        std::optional<bool> result;
        std::optional<Passkeys::Error> error;
        bool browser;
        bool verify;
        // Whether a browser takes the page.
        bool opens;
    };
    const Passkeys::Error noBrowser(Passkeys::Refusal::noBrowser);
    // The domain must match exactly: the same name in capitals counts as another party and goes to
    // the browser.
    const Case cases[] = {
        {"made", options(own), true, std::nullopt, true, std::nullopt, false, true, true},
        {"another party", options("evil.example"), true, std::nullopt, false, std::nullopt, true, false,
         true},
        {"letter case", options(QString::fromStdString(own).toUpper().toStdString()), true, std::nullopt,
         false, std::nullopt, true, false, true},
        {"bad challenge", R"({"rpId":")" + own + R"(","challenge":"","userId":"AQID"})", true, std::nullopt,
         std::nullopt, Passkeys::Error(Passkeys::Refusal::failed), false, false, true},
        {"no platform sheet", options(own), false, std::nullopt, false, std::nullopt, true, false, true},
        {"no platform sheet, no browser", options(own), false, std::nullopt, std::nullopt, noBrowser, true,
         false, false},
        {"another party, no browser", options("evil.example"), true, std::nullopt, std::nullopt, noBrowser,
         true, false, false},
        {"already", options(own), true, Passkeys::Refusal::already, std::nullopt,
         Passkeys::Error(Passkeys::Refusal::already), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the verify request logged by the first row would still be found in later
        // rows that must not send one.
        service.clearLog();
        browser.opened.clear();
        browser.opens = c.opens;
        service.on("POST", "/api/auth/passkey/register/options", Reply::json(200, c.options));
        service.on("POST", "/api/auth/passkey/register/verify", Reply::json(200, R"({"ok":true})"));
        FakeSheet sheet;
        sheet.refusal = c.sheetRefusal;
        // A null sheet means that the platform has none of its own.
        const auto outcome = await(Passkeys::registerPasskey(browser.opener(), c.sheet ? &sheet : nullptr));
        ASSERT_TRUE(outcome);
        if (c.result) {
            ASSERT_TRUE(outcome->ok());
            EXPECT_EQ(outcome->value(), *c.result);
        } else {
            ASSERT_FALSE(outcome->ok());
            EXPECT_EQ(outcome->error(), *c.error);
        }
        EXPECT_EQ(service.last("POST", "/api/auth/passkey/register/options")->body, "{}");
        // The address is listed even in the rows where the browser declines it, so those rows show
        // that opening was tried before noBrowser was returned.
        EXPECT_EQ(browser.opened,
                  c.browser ? QList<QUrl>{QUrl(service.origin() + "/settings/account")} : QList<QUrl>{});
        const auto verify = service.last("POST", "/api/auth/passkey/register/verify");
        ASSERT_EQ(verify.has_value(), c.verify);
        if (verify) {
            EXPECT_EQ(JSON::parse(QByteArray::fromStdString(verify->body)),
                      JSON::object({{"id", "-_8B"},
                                    {"clientDataJSON", urlSafeBase64("{\"type\":\"webauthn.create\"}")},
                                    {"attestationObject", urlSafeBase64(QByteArray(40, '\xfe'))},
                                    {"transports", JSON::array({"internal", "hybrid"})},
                                    {"name", Door::deviceName()}}));
            // In ordinary base64 the 40 bytes of the attestation would contain all three
            // characters: each three bytes give /v7+, and the one byte left over needs padding.
            EXPECT_EQ(verify->body.find_first_of("=+/"), std::string::npos);
        }
    }
    EXPECT_EQ(describe(Passkeys::Refusal::already), "This device already has a passkey for Nolvar.");
    EXPECT_EQ(describe(Passkeys::Refusal::failed), "The passkey wasn't made. Try again.");
    EXPECT_EQ(describe(Passkeys::Refusal::noBrowser), "No web browser could be opened on this computer.");
}
